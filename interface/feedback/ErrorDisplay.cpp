#include "interface/feedback/ErrorDisplay.h"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "engine/Paths.h"

ErrorDisplay* ErrorDisplay::instance_ = nullptr;
std::deque<std::string> ErrorDisplay::lines_;
std::deque<std::string> ErrorDisplay::pending_;
std::size_t ErrorDisplay::dropped_ = 0;

ErrorDisplay::~ErrorDisplay() {
  if (listening_) engine::Log::removeListener(listener_);
  if (instance_ == this) instance_ = nullptr;
}

void ErrorDisplay::Log(const std::vector<std::string>& objs) {
  std::string line;
  for (std::size_t i = 0; i < objs.size(); ++i) line += (i ? ", " : "") + objs[i];
  if (lines_.size() > kMaxLines - 1) lines_.pop_front();
  lines_.push_back(std::move(line));
}

void ErrorDisplay::onCreated() { instance_ = this; }

void ErrorDisplay::onStart() {
  outpath_ = engine::Paths::dataFolder() / "outLog.txt";
  std::error_code ec;
  std::filesystem::remove(outpath_, ec);
  listener_ = engine::Log::addMainThreadListener([this](const engine::LogMessage& m) { onMessage(m); });
  listening_ = true;
}

void ErrorDisplay::onMessage(const engine::LogMessage& message) {
  addPending(message.text);
  if (message.type == engine::LogType::Error || message.type == engine::LogType::Exception) {
    Log({message.text});
    Log({message.stack});
  }
}

void ErrorDisplay::addPending(std::string text) {
  if (pending_.size() >= kMaxPending) {
    pending_.pop_front();
    ++dropped_;
  }
  pending_.push_back(std::move(text));
}

bool ErrorDisplay::append(const std::string& text) {
  std::error_code ec;
  const bool fresh = !std::filesystem::exists(outpath_, ec) || std::filesystem::file_size(outpath_, ec) == 0;
  std::ofstream out(outpath_, std::ios::binary | std::ios::app);
  if (!out) return false;
  if (fresh) out << "\xEF\xBB\xBF";
  out << text << '\n';
  out.close();
  return !out.fail();
}

void ErrorDisplay::onFrame() { writePending(); }

void ErrorDisplay::writePending() {
  if (pending_.empty() || outpath_.empty()) return;
  if (dropped_ > 0) {
    if (!append(fmt::format("[ErrorDisplay] {} earlier lines were dropped while \"outLog.txt\" could not be written",
                            dropped_))) {
      if (!failing_) {
        failing_ = true;
        engine::Log::error(fmt::format("[ErrorDisplay] cannot write {}", outpath_.string()));
      }
      return;
    }
    dropped_ = 0;
  }
  while (!pending_.empty()) {
    if (!append(pending_.front())) {
      if (!failing_) {
        failing_ = true;
        engine::Log::error(fmt::format("[ErrorDisplay] cannot write {}", outpath_.string()));
      }
      return;
    }
    pending_.pop_front();
  }
  failing_ = false;
}

void ErrorDisplay::onGui() {
  // The labels are kept between frames and their texts assigned in place, so that drawing the
  // same lines again allocates nothing.
  drawn_.resize(lines_.size());
  float y = 0;
  std::size_t i = 0;
  for (const auto& line : lines_) {
    Label& label = drawn_[i++];
    label.text.assign(line);
    label.color = engine::Color{1, 0, 0, 1};
    label.y = y;
    y += kLineHeight;
  }
}

// Before the scene is taken down, not only as this component goes: a teardown that is killed half
// way (a thread that does not end, a file still being finished) keeps the last frame's texts.
void ErrorDisplay::onQuit() { writePending(); }

void ErrorDisplay::onDestroyed() {
  if (listening_) {
    engine::Log::removeListener(listener_);
    listening_ = false;
  }
  if (instance_ == this) {
    // What was logged since the last frame, the other components' quit included.
    writePending();
    instance_ = nullptr;
    lines_.clear();
    pending_.clear();
    dropped_ = 0;
  }
}
