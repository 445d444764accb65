// A recording's row is committed off the thread that hands it over (the main thread, which must
// not stall at a recording's stop): every disk sync of the commit happens elsewhere, the rows keep
// their order, a row waits for a database another program holds, and none is lost at the end.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "storage/SqliteHelper.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/storage/StorageFixture.h"

namespace {

// Every fsync and fdatasync of this program is counted by the thread that asks for it, then done.
std::atomic<std::thread::id> watchedThread{};
std::atomic<int> syncsOnWatched{0};
std::atomic<int> syncsElsewhere{0};

void countSync() {
  if (std::this_thread::get_id() == watchedThread.load())
    ++syncsOnWatched;
  else
    ++syncsElsewhere;
}

}  // namespace

extern "C" int fsync(int fd) {
  countSync();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  countSync();
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

using namespace storage_testing;
using Clock = std::chrono::steady_clock;

// Another program's connection that holds the database locked until it lets go.
class LockingClient {
 public:
  explicit LockingClient(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~LockingClient() { sqlite3_close_v2(db_); }
  bool locked() const { return locked_; }
  void letGo() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

class SqliteCommitThreadedTest : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    auto& storage = scene().create("Storage");
    db = &storage.addComponent<Sqlite_C>();
    facade = &storage.addComponent<WriteDataToSqlite>();
    frames(1);
  }
  void TearDown() override {
    watchedThread = std::thread::id{};
    StorageFixture::TearDown();
  }
  // Counts from here on, this thread's syncs apart.
  void watchThisThread() {
    watchedThread = std::this_thread::get_id();
    syncsOnWatched = 0;
    syncsElsewhere = 0;
  }
  int rows() { return db->GetCount<Table_RecordData>(Sqlite_C::kDataBase); }

  Sqlite_C* db = nullptr;
  WriteDataToSqlite* facade = nullptr;
};

TEST_F(SqliteCommitThreadedTest, ARecordingsRowWaitsForNoDiskOnTheCallersThreadAndIsWrittenInOrder) {
  watchThisThread();
  facade->RecordData("SN1-2025-03-07-14-05-09", "20250307", "14");
  facade->RecordData("SN1-2025-03-07-14-05-30", "20250307", "15");
  EXPECT_EQ(syncsOnWatched.load(), 0) << "the caller waited for the disk";
  facade->WaitForRecordRows();
  EXPECT_FALSE(facade->RecordRowsPending());
  EXPECT_GT(syncsElsewhere.load(), 0) << "the rows were committed without a sync";
  // Another program reads both, in the order they were handed over.
  const OtherClientResult other = otherClient(databaseFile(), "SELECT * FROM Table_RecordData ORDER BY rowid;\n", temp_.path());
  EXPECT_EQ(other.out, "SN1-2025-03-07-14-05-09|20250307|14\nSN1-2025-03-07-14-05-30|20250307|15\n");
}

TEST_F(SqliteCommitThreadedTest, ARowWaitsWhileAnotherProgramHoldsTheDatabaseAndIsPendingMeanwhile) {
  LockingClient other(databaseFile());
  ASSERT_TRUE(other.locked());
  const auto before = Clock::now();
  facade->RecordData("SN1-2025-03-07-14-05-09", "20250307", "14");
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1)) << "the caller waited for the lock";
  // Held longer than a main-thread statement would wait: the row's own connection waits longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(SqliteHelper::kBusyTimeoutMs + 500));
  EXPECT_TRUE(facade->RecordRowsPending());
  other.letGo();
  facade->WaitForRecordRows();
  EXPECT_FALSE(facade->RecordRowsPending());
  EXPECT_EQ(rows(), 1);
}

TEST_F(SqliteCommitThreadedTest, RowsStillHandedOverAreWrittenWhenTheComponentGoes) {
  {
    LockingClient other(databaseFile());
    ASSERT_TRUE(other.locked());
    facade->RecordData("SN1-2025-03-07-14-05-09", "20250307", "14");
    facade->RecordData("SN1-2025-03-07-14-05-30", "20250307", "15");
  }  // lets go
  stop();  // as at quit: the facade's end waits for its rows
  const OtherClientResult other = otherClient(databaseFile(), "SELECT count(*) FROM Table_RecordData;\n", temp_.path());
  EXPECT_EQ(other.out, "2\n");
}

}  // namespace
