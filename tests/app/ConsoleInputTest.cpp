// The console's input cut into lines: from a pipe as it arrives, and at the cost of copying each
// line out once, however much arrives in one read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <string>

#include "app/ConsoleInput.h"

namespace {

using Lines = std::deque<std::string>;

TEST(ConsoleInput, LinesFromAPipeAsTheyArriveAndTheUnfinishedOneAtTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ConsoleInput input(fds[0]);
  Lines lines;
  input.poll(lines);
  EXPECT_TRUE(lines.empty()) << "nothing has arrived";
  ASSERT_EQ(write(fds[1], "press A\n\ncall B.C", 17), 17);
  input.poll(lines);
  EXPECT_EQ(lines, (Lines{"press A", ""}));
  ASSERT_EQ(write(fds[1], " 1\nquit", 7), 7);
  input.poll(lines);
  EXPECT_EQ(lines, (Lines{"press A", "", "call B.C 1"}));
  EXPECT_TRUE(input.open());
  close(fds[1]);
  input.poll(lines);
  EXPECT_EQ(lines, (Lines{"press A", "", "call B.C 1", "quit"}));
  EXPECT_FALSE(input.open());
  close(fds[0]);
}

// A script piped in whole arrives in one frame: dropping each line from the front of what is left
// moved the rest every time: 2.5 GB for 20000 short lines, a freeze for a large script.
TEST(ConsoleInput, ManyLinesArrivingAtOnceAreCutWithoutMovingTheRestForEach) {
  const int count = 20000;
  std::string script;
  for (int i = 0; i < count; ++i) script += "frames " + std::to_string(i) + "\n";
  script += "qu";
  ConsoleInput input(-1);
  Lines lines;
  input.take(script, lines);
  input.take("it\n", lines);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 1);
  EXPECT_EQ(lines.front(), "frames 0");
  EXPECT_EQ(lines[count - 1], "frames " + std::to_string(count - 1));
  EXPECT_EQ(lines.back(), "quit");
  EXPECT_LE(input.bytesMoved(), script.size() + 3);
}

// One long line in many reads: each read's bytes are looked at once, and kept where they are.
TEST(ConsoleInput, ALongLineInManyReadsIsKeptWhole) {
  ConsoleInput input(-1);
  Lines lines;
  const std::string piece(4096, 'x');
  for (int i = 0; i < 256; ++i) input.take(piece, lines);
  input.take("\nnext\n", lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(4096 * 256, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_LE(input.bytesMoved(), 6u);
}

}  // namespace
