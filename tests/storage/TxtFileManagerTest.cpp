/*
 * Drives a TxtFileManager against real files and compares three things: the text it returns, the
 * bytes left on disk and the exact list of Info messages. Each test starts with a new component
 * and its own folder below the fixture's temporary directory. Since the messages pile up in one
 * log, a test that checks several calls clears the log between them, so each expected list belongs
 * to one step. Reading, splitting, rewriting, creating, deleting and listing are covered, with
 * failures provoked through the operating system: a FIFO, a file used as a folder, a file size
 * limit.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/TxtFileManager.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using engine::LogType;
using testing_support::readFile;
using testing_support::writeFile;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// The component belongs to the scene; the fixture only borrows a pointer to it, which is no longer
// usable once a test destroys the object.
class TxtFileManagerTest : public StorageFixture {
 protected:
  // The base SetUp has to come first, since the scene and the temporary directory are used right
  // after it.
  void SetUp() override {
    StorageFixture::SetUp();
    files = &scene().create("Storage").addComponent<TxtFileManager>();
    folder = temp_.path() / "files";
    fs::create_directories(folder);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }
  // Only messages of type Info are returned, in the order compared by the tests; errors and
  // exceptions have to be asked for separately.
  Strings infos() { return loggedTexts(LogType::Info); }

  TxtFileManager* files = nullptr;
  fs::path folder;
};

TEST_F(TxtFileManagerTest, FirstLineOfEachKindOfFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
    Strings messages;
  };
  // A file of no bytes, or of nothing but the mark, counts as empty and is reported. A lone "\n"
  // is different: it has a first line, which happens to be empty, so the result is also "" but
  // nothing is logged. The marked case holds ten bytes, of which the three of the mark and the two
  // of the line end are dropped, leaving "task7".
  const std::vector<Case> cases = {
      {"empty", "", "", {"文件为空"}},
      {"one id without a line end", "task7", "task7", {}},
      {"LF", "task7\nnext\n", "task7", {}},
      {"CR LF and more lines", "task7\r\nnext\r\nlast", "task7", {}},
      {"CR alone", "task7\rnext", "task7", {}},
      {"byte-order mark", "\xEF\xBB\xBFtask7\r\n", "task7", {}},
      {"byte-order mark only", "\xEF\xBB\xBF", "", {"文件为空"}},
      {"empty first line of several", "\r\ntask7\r\n", "", {}},
      {"a lone line end", "\n", "", {}},
      {"spaces are kept", "   \nx", "   ", {}},
      {"blanks around are kept", " task 7 \t\n", " task 7 \t", {}},
      {"UTF-8 text", "采集任务\n", "采集任务", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("TaskConfig.txt"), c.bytes);
    // Writing the next case reuses the same path, so the messages of the previous case must go
    // before the exact comparison.
    clearLog();
    EXPECT_EQ(files->ReadFirstLine(path("TaskConfig.txt")), c.line);
    EXPECT_EQ(infos(), c.messages);
    EXPECT_EQ(readFile(path("TaskConfig.txt")), c.bytes);  // reading changes nothing
  }
}

// What this process has read through read() so far, as the kernel counts it.
std::uint64_t bytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  // The kernel writes one "key: value" pair per line, so the extraction takes the colon as part of
  // the key.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// With a limit of 255 the result may have 256 bytes: one more than allowed, so that a caller can
// tell a line that is too long from one that just fits. A line of 10255 bytes comes back as 255
// times 't' and one 'u', exactly like a line of 256.
TEST_F(TxtFileManagerTest, AFirstLineIsReadOnlyAsFarAsTheCallerCanUse) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
  };
  const std::string longest(255, 't');
  const Case cases[] = {
      {"shorter", "task7\nrest", "task7"},
      {"exactly the limit", longest + "\r\nrest", longest},
      {"one byte more", longest + "u\n", longest + "u"},
      {"far longer", longest + std::string(10000, 'u') + "\n", longest + "u"},
      {"the mark is not counted", "\xEF\xBB\xBF" + longest + "\n", longest},
      {"no line end", longest, longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("TaskConfig.txt"), c.bytes);
    EXPECT_EQ(files->ReadFirstLine(path("TaskConfig.txt"), 255), c.line);
  }

  // A first line of 10 MB: a few kilobytes are read, not the line.
  writeFile(path("TaskConfig.txt"), std::string(10 * 1024 * 1024, 'a') + "\nsecond\n");
  // The counter only grows, so the difference is what was read in between, including the text of
  // this first reading itself. The 64 KiB allowed below leave room for that and are still far
  // under the 10 MB of the line.
  const std::uint64_t before = bytesReadByThisProcess();
  EXPECT_EQ(files->ReadFirstLine(path("TaskConfig.txt"), 255), std::string(256, 'a'));
  EXPECT_LT(bytesReadByThisProcess() - before, 64u * 1024u);
  // Without a limit the whole line comes back.
  EXPECT_EQ(files->ReadFirstLine(path("TaskConfig.txt")).size(), 10u * 1024u * 1024u);
}

// Opening a FIFO for reading normally blocks until a writer appears, so the kind of file has to be
// known before any blocking open or read. A regression here shows as a hanging test rather than a
// failed comparison.
TEST_F(TxtFileManagerTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  // A FIFO nobody writes to would hold a reader for ever; a folder is no text either.
  const std::string fifo = path("TaskConfig.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(files->ReadFirstLine(fifo), "");
  EXPECT_EQ(infos(), (Strings{"读取数据失败: " + fifo + " is not a regular file but a FIFO"}));
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);  // left as it was

  clearLog();
  // The folder is read with a limit and the FIFO without one, so both ways of calling are refused.
  EXPECT_EQ(files->ReadFirstLine(folder.string(), 255), "");
  EXPECT_EQ(infos(), (Strings{"读取数据失败: " + folder.string() + " is not a regular file but a folder"}));
}

// The first read has a side effect: it logs that the file is missing, creates it with no bytes and
// returns "". The second read finds that file and reports it as empty instead.
TEST_F(TxtFileManagerTest, AMissingFileIsCreatedEmptyAndThenReadsAsEmpty) {
  const std::string file = path("TaskConfig.txt");
  EXPECT_EQ(files->ReadFirstLine(file), "");
  EXPECT_EQ(infos(), (Strings{"文件不存在，请先创建文件", "文件创建成功: " + file}));
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  clearLog();
  EXPECT_EQ(files->ReadFirstLine(file), "");
  EXPECT_EQ(infos(), (Strings{"文件为空"}));
}

// A path starting with /sdcard is redirected below the test's temporary directory for the disk
// access, while the messages keep the path the caller passed.
TEST_F(TxtFileManagerTest, SdcardPathsAreTakenOnTheStorageRootAndNamedAsGiven) {
  fs::create_directories(temp_.path() / "sdcard" / "Documents");
  EXPECT_EQ(files->ReadFirstLine("/sdcard/Documents/TaskConfig.txt"), "");
  EXPECT_EQ(infos(), (Strings{"文件不存在，请先创建文件", "文件创建成功: /sdcard/Documents/TaskConfig.txt"}));
  EXPECT_TRUE(fs::is_regular_file(temp_.path() / "sdcard" / "Documents" / "TaskConfig.txt"));
  files->WriteFirstLine("/sdcard/Documents/TaskConfig.txt", "42");
  EXPECT_EQ(files->ReadFirstLine("/sdcard/Documents/TaskConfig.txt"), "42");
}

TEST_F(TxtFileManagerTest, AFileThatCannotBeCreatedIsLoggedAndReadsAsEmpty) {
  writeFile(path("plain"), "x");
  const std::string inside = path("plain") + "/TaskConfig.txt";  // a folder that is a file
  EXPECT_EQ(files->ReadFirstLine(inside), "");
  const Strings messages = infos();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "文件不存在，请先创建文件");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with". The rest of the text comes from the system and is checked only for its reason.
  EXPECT_EQ(messages[1].rfind("创建文件失败: ", 0), 0u) << messages[1];
  EXPECT_NE(messages[1].find("Not a directory"), std::string::npos) << messages[1];
  clearLog();
  // The explicit length of 8 keeps the zero byte and what follows; built from the literal alone,
  // the string would end after "nul".
  EXPECT_EQ(files->ReadFirstLine(std::string("nul\0byte", 8)), "");
  EXPECT_EQ(infos().at(0).rfind("读取数据失败: ", 0), 0u);
}

TEST_F(TxtFileManagerTest, SplittingLines) {
  // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. A final
  // line end closes the last line and adds none: "a\n" is one line, "a\n\n" is two. The mark is
  // dropped only at the very start. Its literal stands apart from the following "a", which would
  // otherwise be read as a further hexadecimal digit of \xBF.
  const std::vector<std::pair<std::string, Strings>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\xEF\xBB\xBF" "a\rb\r\n", {"a", "b"}},
      {"x\xEF\xBB\xBF", {"x\xEF\xBB\xBF"}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(TxtFileManager::SplitLines(bytes), lines) << bytes;
}

// The file is split into lines, the first is replaced, and all are written back with LF after
// each, the last included. So "a\rb" becomes "new\nb\n", and an empty or missing file becomes just
// "new\n".
TEST_F(TxtFileManagerTest, WritingTheFirstLineRewritesWithLineFeeds) {
  struct Case {
    const char* name;
    // Tells a missing file from an empty one, as both have no bytes before.
    bool exists;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"three CR LF lines", true, "a\r\nb\r\nc\r\n", "new\nb\nc\n"},
      {"no final line end", true, "a\rb", "new\nb\n"},
      {"mark dropped", true, "\xEF\xBB\xBF" "a\nb", "new\nb\n"},
      {"empty file", true, "", "new\n"},
      {"missing file", false, "", "new\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file of its own for each case; with a shared one the missing file would already exist.
    const std::string file = path(std::string("w-") + c.name);
    if (c.exists) writeFile(file, c.before);
    clearLog();
    files->WriteFirstLine(file, "new");
    EXPECT_EQ(readFile(file), c.after);
    EXPECT_EQ(infos(), (Strings{"写入第一行数据成功: new"}));
  }
}

// The resulting bytes follow the same rule as WriteFirstLine, but the messages depend on what was
// found: a replaced line, an empty file, or a missing one, where creating it is logged and no
// success message follows.
TEST_F(TxtFileManagerTest, ModifyingTheFirstLineNamesEachCase) {
  writeFile(path("full"), "a\r\nb\r\n");
  files->ModifyFirstLine(path("full"), "m");
  EXPECT_EQ(readFile(path("full")), "m\nb\n");
  EXPECT_EQ(infos(), (Strings{"修改第一行数据成功: m"}));

  clearLog();
  writeFile(path("empty"), "");
  files->ModifyFirstLine(path("empty"), "m");
  EXPECT_EQ(readFile(path("empty")), "m\n");
  EXPECT_EQ(infos(), (Strings{"第一行为空，直接写入第一行"}));

  clearLog();
  files->ModifyFirstLine(path("missing"), "m");
  EXPECT_EQ(readFile(path("missing")), "m\n");
  EXPECT_EQ(infos(), (Strings{"文件不存在，请先创建文件", "文件创建成功: " + path("missing")}));

  clearLog();
  // The parent folder does not exist, so creating the file fails too; only the last message is
  // compared.
  files->ModifyFirstLine(path("nowhere/x.txt"), "m");
  const Strings messages = infos();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("修改数据失败: ", 0), 0u) << messages.back();
}

TEST_F(TxtFileManagerTest, AFailedRewriteLeavesTheOldFileWhole) {
  const std::string file = path("TaskConfig.txt");
  const std::string old = "old-task\r\nsecond line\r\n";
  writeFile(file, old);
  // Writes past this size fail (EFBIG), as on a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered, so the process may raise it again. The limit holds for the
  // whole process, and the 64 KiB lines are well past its 4096 bytes. With SIGXFSZ at its default
  // action the first such write would end the test program instead of returning an error.
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  files->WriteFirstLine(file, std::string(64 * 1024, 'x'));
  files->ModifyFirstLine(file, std::string(64 * 1024, 'y'));
  // Restored before anything else is checked, so that later writes of this process are not cut off
  // as well.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(readFile(file), old);
  const Strings messages = infos();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("写入数据失败: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("File too large"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1].rfind("修改数据失败: ", 0), 0u) << messages[1];
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  // The one entry is TaskConfig.txt itself.
  EXPECT_EQ(entries, 1);
}

TEST_F(TxtFileManagerTest, ARewriteKeepsTheFilesMode) {
  const std::string file = path("mode.txt");
  writeFile(file, "a\n");
  // Mode 0640 differs from 0644 and 0600, which a newly made file often gets, so a rewrite that
  // puts a new file in place without copying the mode is noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  files->WriteFirstLine(file, "b");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Creating never truncates an existing file, and a folder counts as no file for both FileExists
// and DeleteFile, so it survives the third delete below.
TEST_F(TxtFileManagerTest, CreatingDeletingAndTesting) {
  const std::string file = path("a.txt");
  writeFile(file, "content\n");
  files->CreateTxtFile(file);
  EXPECT_EQ(readFile(file), "content\n");
  EXPECT_EQ(infos(), (Strings{"文件已存在: " + file}));
  EXPECT_TRUE(files->FileExists(file));
  EXPECT_FALSE(files->FileExists(folder.string()));  // a folder is no file
  EXPECT_FALSE(files->FileExists(path("b.txt")));

  clearLog();
  files->DeleteFile(file);
  files->DeleteFile(file);
  files->DeleteFile(folder.string());
  EXPECT_EQ(infos(), (Strings{"文件已删除", "文件不存在", "文件不存在"}));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_directory(folder));
}

// Unlike reading lines, this keeps the line ends as they are and drops only the mark. A missing
// file is neither created nor logged: the message is the return value.
TEST_F(TxtFileManagerTest, WholeContentIsTheResultWithNoMessage) {
  writeFile(path("c.txt"), "\xEF\xBB\xBF" "line one\r\nline two");
  EXPECT_EQ(files->GetAllFileContent(path("c.txt")), "line one\r\nline two");
  EXPECT_EQ(files->GetAllFileContent(path("missing.txt")), "文件不存在");
  EXPECT_TRUE(infos().empty());
}

// Only direct subfolders are listed; the file and "deeper" are left out. A missing folder gives an
// empty list without a message.
TEST_F(TxtFileManagerTest, SubfoldersAreListedWithTheirNamesAndPaths) {
  EXPECT_TRUE(files->GetSubfolderInfo(path("missing")).empty());
  fs::create_directories(folder / "list");
  writeFile(folder / "list" / "file.txt", "x");
  EXPECT_TRUE(files->GetSubfolderInfo(path("list")).empty());
  fs::create_directories(folder / "list" / "one" / "deeper");
  fs::create_directories(folder / "list" / "two");
  std::vector<FolderInfo> found = files->GetSubfolderInfo(path("list"));
  // Directory order is unspecified, so the entries are sorted by name before the comparison.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(found, (std::vector<FolderInfo>{{"one", path("list") + "/one"}, {"two", path("list") + "/two"}}));
  EXPECT_EQ(files->GetSubfolderInfo(path("list") + "/").at(0).fullPath.find(path("list") + "/"), 0u);
  EXPECT_TRUE(loggedTexts(LogType::Error).empty());
  EXPECT_TRUE(infos().empty());
}

TEST_F(TxtFileManagerTest, TheSingletonIsSetWhenCreatedAndClearedWhenDestroyed) {
  EXPECT_EQ(TxtFileManager::Ins, files);
  scene().destroy(files->object());
  // The pointer is checked only after a frame has run, which lets the scene carry out the
  // destruction.
  frames(1);
  EXPECT_EQ(TxtFileManager::Ins, nullptr);
}

}  // namespace
