#pragma once
// The operator console: stands for the user pointing at panels. Reads commands, one per line, from
// a script file and from standard input, and carries them out on the main thread, a few per frame:
//
//   press PATH                       click a button (honours active and interactable)
//   type PATH TEXT                   replace an input field's text and end the edit
//   set PATH on|off                  switch a toggle
//   choose PATH INDEX                choose a dropdown option
//   call [OBJECT/]COMPONENT.OPERATION [ARGS...]
//                                    an operation a component offers to scene controls
//   show PATH                        print the texts of a panel and its children
//   wait SECONDS                     let SECONDS of real time pass before the next command
//   frames N                         let N frames pass before the next command
//   quit                             end the application
//   help                             list the commands
//
// Parts of the scene add command families of their own (see ConsoleCommands.h); `help` lists them
// after these, and `show NAME` prints a family's topic where one of that name exists.
//
// `#` starts a comment; arguments with spaces go in double quotes. A bad command prints an error
// and the console goes on with the next.
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/ConsoleInput.h"
#include "engine/Scene.h"

class OperatorConsole : public engine::Component {
  ENGINE_COMPONENT(OperatorConsole)
 public:
  OperatorConsole();

  void loadScript(const std::string& file);
  void readStandardInput(bool read) { readStdin_ = read; }
  void enqueue(std::string line) { pending_.push_back(std::move(line)); }
  bool idle() const { return pending_.empty() && !waiting(); }

  // Carries out one command line now. Returns false (and writes to `err`) when it is wrong.
  bool execute(const std::string& line, std::ostream& out, std::ostream& err);

  static std::vector<std::string> tokenize(const std::string& line);

 protected:
  void onFrame() override;

 private:
  bool waiting() const;
  engine::SceneObject* objectAt(const std::string& path, std::ostream& err) const;
  void show(const engine::SceneObject& object, std::ostream& out) const;
  bool call(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

  std::deque<std::string> pending_;
  bool readStdin_ = false;
  ConsoleInput input_;
  double waitUntilRealTime_ = -1.0;
  std::int64_t waitUntilFrame_ = -1;
};
