#pragma once
#include <string>
#include <vector>

// What the command line sets before the scene is built.
struct AppOptions {
  std::string dataDir;
  std::string storageRoot;
  std::string assetsDir;
  std::string headset = "sim";
  // The simulated headset's settings at start: a file of KEY=VALUE lines, then KEY=VALUE flags.
  std::string simFile;
  std::vector<std::string> sim;
  std::string script;
  std::string logLevel = "info";
  bool readStdin = true;
};
