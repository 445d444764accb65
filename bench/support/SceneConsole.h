#pragma once
// The operator console of the application's scene, for a benchmark that drives the scene as the
// operator does: a line is carried out at once, its output dropped, and a refusal written to
// standard error under the benchmark's name.
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

#include "app/OperatorConsole.h"
#include "engine/Scene.h"

namespace bench_support {

class SceneConsole {
 public:
  SceneConsole(engine::Scene& scene, std::string benchmark)
      : console_(scene.findComponent<OperatorConsole>(true)), benchmark_(std::move(benchmark)) {}

  // Whether the scene has its console.
  explicit operator bool() const { return console_ != nullptr; }

  // Whether the console carried the line out.
  bool operator()(const std::string& line) {
    std::ostringstream err;
    if (console_->execute(line, out_, err)) return true;
    std::fprintf(stderr, "%s: %s: %s", benchmark_.c_str(), line.c_str(), err.str().c_str());
    return false;
  }

 private:
  OperatorConsole* console_;
  std::string benchmark_;
  std::ostringstream out_;  // what the lines print, never read
};

}  // namespace bench_support
