#pragma once
// Shows the application's log on the headset: every message logged on the main thread is appended
// to "outLog.txt" in the persistent data folder (emptied at each start), and the latest error and
// exception messages, each followed by its stack text, are the red lines of a screen overlay.
//
// The file is written once per frame, one open-append-close per pending text, and once more when
// the program ends (quit, SIGINT, SIGTERM), so that the texts of the last frame are not lost.
// While it cannot be written the texts wait, at most kMaxPending of them: the oldest give way and,
// once writing works again, one line says how many went. A failure is logged once per run of failures, not once a
// frame, so that a lasting failure does not feed the very list it cannot empty.
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Scene.h"

class ErrorDisplay : public engine::Component {
  ENGINE_COMPONENT(ErrorDisplay)
 public:
  static constexpr std::size_t kMaxLines = 21;
  static constexpr std::size_t kMaxPending = 1000;

  ErrorDisplay() = default;
  ErrorDisplay(const ErrorDisplay&) = delete;
  ~ErrorDisplay() override;

  static ErrorDisplay* Instance() { return instance_; }

  // Adds one overlay line: the texts joined with ", ".
  static void Log(const std::vector<std::string>& objs);

  static const std::deque<std::string>& mLines() { return lines_; }
  static const std::deque<std::string>& mWriteTxt() { return pending_; }
  const std::filesystem::path& outpath() const { return outpath_; }
  // Pending texts dropped since the file could last be written.
  static std::size_t droppedCount() { return dropped_; }

  struct Label {
    std::string text;
    engine::Color color;
    float y;
  };
  // What the last overlay pass drew, top first.
  const std::vector<Label>& drawnLabels() const { return drawn_; }

  static constexpr float kLineHeight = 20.0f;

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onGui() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  void onMessage(const engine::LogMessage& message);
  static void addPending(std::string text);
  // Appends one text and a line end; false when the file cannot be opened or written.
  bool append(const std::string& text);
  // Appends every pending text in order; stops at the first that cannot be written.
  void writePending();

  static ErrorDisplay* instance_;
  static std::deque<std::string> lines_;
  static std::deque<std::string> pending_;
  static std::size_t dropped_;

  std::filesystem::path outpath_;
  engine::Log::ListenerId listener_ = 0;
  bool listening_ = false;
  bool failing_ = false;
  std::vector<Label> drawn_;
};
