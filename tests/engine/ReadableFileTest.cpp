/*
 * Writes real files, links, a FIFO and a socket into a temporary folder and checks what
 * ReadableFile makes of each path. A regular file comes back byte for byte, whole or in parts. A
 * path that names something else ends in an exception whose text says what was found. Callers can
 * tell a missing file from other failures by passing the caught exception to isMissing, so the
 * tests check both answers of that function.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/ReadableFile.h"
#include "tests/support/TempDir.h"

using engine::ReadableFile;
namespace fs = std::filesystem;

TEST(ReadableFileTest, ARegularFileIsReadWholeAlsoThroughALink) {
  testing_support::TempDir dir;
  // 40,004 bytes with a line break near the end: a reader that stops after one small block or at
  // the first line fails the comparison.
  const std::string bytes = std::string(40000, 'x') + "\nend";
  testing_support::writeFile(dir / "file.txt", bytes);
  fs::create_symlink(dir / "file.txt", dir / "link.txt");
  EXPECT_EQ(ReadableFile::contents(dir / "file.txt"), bytes);
  EXPECT_EQ(ReadableFile::contents(dir / "link.txt"), bytes);
  testing_support::writeFile(dir / "empty.txt", "");
  EXPECT_EQ(ReadableFile::contents(dir / "empty.txt"), "");

  ReadableFile file(dir / "file.txt");
  char start[4];
  ASSERT_EQ(file.read(start, sizeof start), 4u);
  EXPECT_EQ(std::string(start, 4), "xxxx");
  // The read above moved the file's position by 4, so the rest is 40,000 of the 40,004 bytes.
  EXPECT_EQ(file.readRest().size(), bytes.size() - 4);
}

TEST(ReadableFileTest, WhatIsNoRegularFileIsRefusedAtOnceWithWhatItIs) {
  // Each of these would hold a reader for ever (a FIFO nobody writes to, a device without end) or
  // is no text at all; none is waited for.
  testing_support::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The link is followed to find the kind, but the message names the path as it was given.
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  fs::create_directories(dir / "folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "socket").string();
  // Strictly less, because strcpy also writes the closing null into the fixed array; a long
  // temporary path stops the test here.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    fs::path path;
    std::string what;
  };
  const Case cases[] = {
      {dir / "fifo", (dir / "fifo").string() + " is not a regular file but a FIFO"},
      {dir / "link-to-fifo", (dir / "link-to-fifo").string() + " is not a regular file but a FIFO"},
      {dir / "folder", (dir / "folder").string() + " is not a regular file but a folder"},
      {"/dev/zero", "/dev/zero is not a regular file but a character device"},
  };
  for (const Case& c : cases) {
    try {
      ReadableFile::contents(c.path);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.what);
      EXPECT_FALSE(ReadableFile::isMissing(e));
    }
  }
  // A socket cannot even be opened: refused all the same, with the cause.
  EXPECT_THROW(ReadableFile::contents(dir / "socket"), std::system_error);
  ::close(sock);
}

TEST(ReadableFileTest, AMissingFileIsToldFromOtherFailures) {
  testing_support::TempDir dir;
  try {
    ReadableFile::contents(dir / "missing.json");
    ADD_FAILURE() << "a missing file was read";
  } catch (const std::exception& e) {
    EXPECT_TRUE(ReadableFile::isMissing(e));
    EXPECT_NE(std::string(e.what()).find((dir / "missing.json").string()), std::string::npos) << e.what();
  }
  testing_support::writeFile(dir / "file", "x");
  try {
    // The parent here is a regular file, so the system reports ENOTDIR and not ENOENT; that must
    // not count as missing.
    ReadableFile::contents(dir / "file" / "inside");
    ADD_FAILURE() << "a file inside a file was read";
  } catch (const std::exception& e) {
    EXPECT_FALSE(ReadableFile::isMissing(e));
    EXPECT_NE(std::string(e.what()).find("Not a directory"), std::string::npos) << e.what();
  }
}
