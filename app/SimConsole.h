#pragma once
// The `sim` commands: the operator steers the simulated headset (and its colour camera) while the
// application runs, and gives it the same settings at start (--sim KEY=VALUE, --sim-file FILE).
//
//   sim input hands|controller|head          what the wearer points with
//   sim focus on|off                          whether the application has the headset's focus
//   sim controller left|right on|off          a controller switched on or off
//   sim button left|right NAME on|off|auto    NAME: primary (A, X), secondary (B, Y), menu, stick
//   sim trigger|grip left|right VALUE|auto    an analog control held at 0..1
//   sim stick left|right X Y|auto             the thumbstick held at a position
//   sim hand left|right on|off | joints N | active 0|1 | scale X
//   sim pinch left|right STRENGTH|auto        the hand's pinch strength (0..1)
//   sim aim left|right FLAG on|off | flags N | auto
//                                             FLAG: computed, valid, index, middle, ring, little, touched
//   sim trackers N                            N connected trackers T0001.. (0..12)
//   sim tracker SERIAL|ID on|off              connect or disconnect one tracker
//   sim body lost [SECONDS] | back | unsupported | supported
//   sim body state valid|invalid|limited [MESSAGE]
//   sim body start ok|fail [CODE]
//   sim camera on|off                         the colour camera delivers (and opens) or not
//   sim fail NAME [TIMES|always]              the next TIMES calls of vendor call NAME fail; 0 clears
//
// Each prints the simulator's new state of what it changed; `show sim` prints all of it.
//
// A setting KEY=VALUE is the command whose words are KEY's dot-separated parts followed by VALUE's
// comma-separated parts (`hand.left.joints=0` is `sim hand left joints 0`, `body=lost,4` is `sim
// body lost 4`), plus two that exist only at start: `start-time=SECONDS` (the display clock's
// reading at start) and `clock=real|frames` (frames: every frame counts as exactly 1/60 s). The
// speech stand-ins take settings too, since their start-up initialisation and availability check
// run before any console command: a key starting with `recognizer.` makes that `recognizer`
// command (`recognizer.available=off`, `recognizer.fail-check=no,service`), and
// `say.next-init=NAME` is `say --next-init NAME`.
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "app/AppOptions.h"

class SimulatedHeadset;

class SimConsole {
 public:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  // Adds the `sim` family and the `show sim` topic to the operator console.
  static void registerCommands();

  // One command, `words` starting with "sim". False (with the reason on `err`) when it is wrong; a
  // wrong command changes nothing.
  static bool run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
  static void describe(std::ostream& out);

  // The settings of --sim-file (first) and --sim, in order. False when the file cannot be read or a
  // line is not KEY=VALUE.
  static bool readSettings(const AppOptions& options, Settings& settings, std::ostream& err);
  // Applies them to the simulated headset in order; false at the first one that is wrong. The
  // clock setting is only checked here: `frameDelta` says what the frame loop must do with it.
  static bool applySettings(const Settings& settings, double& frameDelta, std::ostream& err);
};
