// Two starts in one second on the application's own scene, as a script or the voice makes them:
// the second take waits for the next second, its video and audio follow it there, and each take
// has its own folder, one header line and its own row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/FTPManager.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "tests/app/RecordSceneFixture.h"

using namespace record_testing;
using testing_support::readFile;
namespace fs = std::filesystem;

namespace {

// The camera service and the video writer work on threads of their own.
class SameSecondTakesEndToEndThreaded : public RecordSceneFixture {};

int headerLines(const fs::path& trackingFile) {
  const std::string text = readFile(trackingFile);
  int headers = text.rfind("{\"timeStampNs\":", 0) == 0 ? 1 : 0;
  for (std::size_t at = text.find("\n{\"timeStampNs\":"); at != std::string::npos; at = text.find("\n{\"timeStampNs\":", at + 1))
    ++headers;
  return headers;
}

TEST_F(SameSecondTakesEndToEndThreaded, EveryTakeHasFilesAndARowOfItsOwn) {
  start();
  waitForCamera();
  console("call CollectSetting.StartRecord");
  console("call CollectSetting.StartRecord");
  console("press Canvas/Collect/StartVideo");
  console("press Canvas/Audio/Start");
  framesInRealTime(150);
  console("press Canvas/Audio/StopAndSave");
  console("press Canvas/Collect/StopRecord");
  frames(2);
  waitUntilVideoSaved();
  waitUntilAudioSaved();

  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir / "sdcard" / "Download" / "Other")) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  ASSERT_EQ(folders.size(), 2u);
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    const std::string time = folder.filename().string().substr(0, 19);
    EXPECT_EQ(headerLines(folder / ("trackingData_" + time + ".txt")), 1);
    const bool last = folder == folders.back();
    EXPECT_EQ(fs::exists(folder / ("CameraRecord_" + time + ".mp4")), last) << "the video follows the take it was started for";
    EXPECT_EQ(fs::exists(folder / ("AudioRecord_" + time + ".wav")), last) << "the audio follows the take it was started for";
  }
  EXPECT_EQ(FTPManager::ins->FolderPath, "/sdcard/Download/Other/" + folders.back().filename().string() + "/");
  EXPECT_EQ(Sqlite_C::Single->GetCount<Table_RecordData>(Sqlite_C::kDataBase), 2);
  EXPECT_FALSE(logged("UNIQUE constraint failed"));
}

}  // namespace
