// The mapping of the headset's "/sdcard/..." paths onto the storage root.
#include <gtest/gtest.h>

#include <string>

#include "engine/Paths.h"
#include "tests/support/EngineFixture.h"

namespace {

using testing_support::EngineFixture;

class StoragePathsTest : public EngineFixture {};

TEST_F(StoragePathsTest, SdcardPathsMapOntoTheStorageRootAndNeverLeaveIt) {
  // Taken from the engine at run time, since the expected texts depend on where the fixture put
  // the storage root.
  const std::string root = engine::Paths::storageRootText();
  struct Case {
    std::string given;
    std::string mapped;  // "" for refused
  };
  // Each ".." takes back one name, and a path that climbs above the root is refused even if it
  // goes down again: "/sdcard/a/b/../../../x" goes two down and three up. A closing slash after a
  // folder name is kept, while repeated slashes shrink to one.
  const Case cases[] = {
      {"/sdcard/Download/Other/x.txt", root + "/Download/Other/x.txt"},
      {"/sdcard/Download/Other/", root + "/Download/Other/"},
      {"/sdcard", root},
      {"/sdcard/", root},
      {"/sdcard//Download///x", root + "/Download/x"},
      {"/sdcard/./Download/./x", root + "/Download/x"},
      {"/sdcard/Download/Other/../7/x", root + "/Download/7/x"},
      {"/sdcard/Download/..", root},
      // Out of the storage root.
      {"/sdcard/..", ""},
      {"/sdcard/../../etc/x", ""},
      {"/sdcard/Download/../../etc/passwd", ""},
      {"/sdcard/a/b/../../../x", ""},
      // Not the storage root's: unchanged.
      {"/sdcardx/y", "/sdcardx/y"},
      {"relative/x", "relative/x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(engine::Paths::onStorage(c.given).string(), c.mapped);
  }
}

}  // namespace
