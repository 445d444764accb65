// The headset client: builds the scene and runs it in real time until told to quit.
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/AppOptions.h"
#include "app/InstanceLock.h"
#include "app/RegularFileOption.h"
#include "app/SceneAssembly.h"
#include "app/SimConsole.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/RealTimeRunner.h"

// Another instance runs on the same data folder.
constexpr int kExitAlreadyRunning = 3;

int main(int argc, char** argv) {
  // First of all, so that a stop asked for during start-up still ends the app cleanly.
  engine::RealTimeRunner::stopOnSignals();
  AppOptions options;
  CLI::App cli{"Headset client: samples the tracked poses sixty times a second, streams them over UDP and records collection sessions."};
  cli.add_option("--data-dir", options.dataDir, "the persistent data folder (database, preferences, logs)");
  cli.add_option("--storage-root", options.storageRoot, "the folder that stands for the headset's shared storage /sdcard");
  cli.add_option("--assets", options.assetsDir, "the packaged assets folder");
  cli.add_option("--headset", options.headset, "the headset backend")->check(CLI::IsMember({"sim"}));
  cli.add_option("--sim", options.sim, "a setting of the simulated headset, KEY=VALUE (repeatable; see README)");
  cli.add_option("--sim-file", options.simFile, "a file of simulated-headset settings, one KEY=VALUE a line")
      ->check(RegularFileOption());
  cli.add_option("--script", options.script, "operator console commands to run first, one per line")->check(RegularFileOption());
  cli.add_option("--log-level", options.logLevel, "lowest log kind shown on the console")
      ->check(CLI::IsMember({"info", "warning", "error", "none"}));
  cli.add_flag("!--no-stdin", options.readStdin, "do not read console commands from standard input");
  CLI11_PARSE(cli, argc, argv);

  using engine::Paths;
  Paths::setDataFolder(options.dataDir.empty() ? Paths::defaultDataFolder() : std::filesystem::path(options.dataDir));
  if (!options.storageRoot.empty()) Paths::setStorageRoot(options.storageRoot);
  if (!options.assetsDir.empty()) Paths::setAssetsFolder(options.assetsDir);
  std::error_code ec;
  std::filesystem::create_directories(Paths::dataFolder(), ec);
  std::filesystem::create_directories(Paths::storageRoot(), ec);

  if (options.logLevel == "none") {
    engine::Log::setConsoleEnabled(false);
  } else {
    engine::Log::setConsoleLevel(options.logLevel == "error"     ? engine::LogType::Error
                                 : options.logLevel == "warning" ? engine::LogType::Warning
                                                                 : engine::LogType::Info);
  }

  // Before anything reads or writes the folder: a second instance would take the first one's open
  // recording for a crashed one.
  InstanceLock instanceLock;
  switch (instanceLock.acquire(Paths::dataFolder())) {
    case InstanceLock::Outcome::Held: break;
    case InstanceLock::Outcome::TakenByOther:
      std::cerr << "The headset client is already running on the data folder " << Paths::dataFolder().string() << " ("
                << instanceLock.why() << "): this start ends and leaves the folder as it is.\n";
      return kExitAlreadyRunning;
    case InstanceLock::Outcome::Unavailable:
      engine::Log::warning("The data folder cannot be locked (" + instanceLock.why() +
                           "): a second start on it would not be kept out");
      break;
  }

  engine::Engine engine;
  engine.time().targetFrameRate = 60;
  // Before the scene: the first tick already samples the headset as set.
  SimConsole::Settings simSettings;
  double frameDelta = 0.0;
  if (!SimConsole::readSettings(options, simSettings, std::cerr) ||
      !SimConsole::applySettings(simSettings, frameDelta, std::cerr))
    return 2;
  SceneAssembly::build(engine.scene(), options);
  engine::RealTimeRunner runner(engine);
  runner.setFixedDelta(frameDelta);
  return runner.run();
}
