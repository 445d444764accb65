#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "storage/FTPManager.h"
#include "storage/RecordingDescriptor.h"
#include "storage/UpLoadFiles.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;

namespace {

class RecordingDescriptorTest : public StorageFixture {};

TEST_F(RecordingDescriptorTest, TheSingletonLivesWithItsComponentAndACopyKeepsTheTextsOfItsMoment) {
  auto& manager = scene().create("Upload").addComponent<FTPManager>();
  ASSERT_EQ(FTPManager::ins, &manager);
  EXPECT_EQ(FTPManager::ins->FolderPath, "");
  EXPECT_FALSE(manager.isUploading_txt.load());

  FTPManager::ins->TimeFolder = "2024-05-01-10-00-00";
  FTPManager::ins->FolderPath = "/sdcard/Download/Other/2024-05-01-10-00-00-SN1/";
  FTPManager::ins->TaskFolder = "7";
  const RecordingDescriptor copy = *FTPManager::ins;
  FTPManager::ins->TimeFolder = "2024-05-01-10-05-00";  // the next recording starts meanwhile
  EXPECT_EQ(copy.TimeFolder, "2024-05-01-10-00-00");
  EXPECT_EQ(copy.FolderPath, "/sdcard/Download/Other/2024-05-01-10-00-00-SN1/");
  EXPECT_EQ(copy.TaskFolder, "7");

  scene().destroy(manager.object());
  frames(1);
  EXPECT_EQ(FTPManager::ins, nullptr);
}

// The upload worker writes the done flags and reads the FTP root while the main thread clears the
// flags and edits the address.
TEST(RecordingDescriptorThreaded, DoneFlagsAndTheFtpRootAreSharedSafely) {
  FTPManager manager;
  UpLoad::UpLoadFiles::FTPCONSTR.set("ftp://127.0.0.1/");
  std::atomic<bool> go{false};
  std::atomic<int> torn{0};
  std::thread worker([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) {
      manager.isUploading_txt.store(true);
      manager.isUploading_mp4.store(i % 2 == 0);
      const std::string root = UpLoad::UpLoadFiles::FTPCONSTR.get();
      if (root != "ftp://127.0.0.1/" && root != "ftp://collect-server.lan/") torn.fetch_add(1);
    }
    manager.isUploading_wav.store(true);
  });
  go.store(true);
  for (int i = 0; i < 20000; ++i) {
    manager.isUploading_txt.store(false);
    UpLoad::UpLoadFiles::FTPCONSTR.set(i % 2 == 0 ? "ftp://collect-server.lan/" : "ftp://127.0.0.1/");
    (void)manager.isUploading_mp4.load();
  }
  worker.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_TRUE(manager.isUploading_wav.load());
  UpLoad::UpLoadFiles::FTPCONSTR.set("");
}

}  // namespace
