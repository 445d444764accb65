/*
 * Keeps two tables under one mutex, command families by first word and show topics by name. The
 * add functions write entries, and the find functions return pointers into the tables that the
 * caller invokes after the lock is released, so the mutex is not held while a handler runs.
 */
#include "app/ConsoleCommands.h"

#include <map>
#include <mutex>

namespace {

struct Family {
  std::string help;
  ConsoleCommands::Handler handler;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Family> families;
  std::map<std::string, ConsoleCommands::ShowTopic> topics;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void ConsoleCommands::add(const std::string& command, const std::string& help, Handler handler) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Assigning over an existing entry keeps its map node, so a pointer from an earlier find then
  // leads to the new handler.
  r.families[command] = Family{help, std::move(handler)};
}

void ConsoleCommands::addShowTopic(const std::string& topic, ShowTopic show) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.topics[topic] = std::move(show);
}

// Entries are never removed, so the pointers stay valid for the program's life.
const ConsoleCommands::Handler* ConsoleCommands::find(const std::string& command) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.families.find(command);
  return it == r.families.end() ? nullptr : &it->second.handler;
}

const ConsoleCommands::ShowTopic* ConsoleCommands::findShowTopic(const std::string& topic) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.topics.find(topic);
  return it == r.topics.end() ? nullptr : &it->second;
}

std::string ConsoleCommands::helpText() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::string text;
  for (const auto& [command, family] : r.families) {
    text += family.help;
    // A help text without a final line break, such as that of the panels family, gets one here so
    // that the next family starts on its own line.
    if (!family.help.empty() && family.help.back() != '\n') text += '\n';
  }
  return text;
}
