#pragma once
// A command-line option naming a file the program reads at start (a script, a settings file): it
// must be a regular file. A FIFO would pass a mere existence check and then hold the start until
// someone writes to it, so it is refused with the option's usual error and exit code.
#include <string>

#include <CLI/CLI.hpp>

#include "engine/ReadableFile.h"

inline CLI::Validator RegularFileOption() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        try {
          engine::ReadableFile probe(path);
          return {};
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      "FILE");
}
