#pragma once
#include <string>

// What the command line sets before the scene is built.
struct AppOptions {
  std::string dataDir;
  std::string storageRoot;
  std::string assetsDir;
  std::string headset = "sim";
  std::string script;
  std::string logLevel = "info";
  bool readStdin = true;
};
