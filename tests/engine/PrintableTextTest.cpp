/*
 * Text meant for logs is checked to come out on one line and at a bounded length, with control
 * characters shown as question marks and the full size added after a cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/PrintableText.h"

using engine::kQuotedBytes;
using engine::printable;

TEST(PrintableTextTest, ControlCharactersAreShownAndLongTextsCutWithTheirSize) {
  const std::string cjk = "\xE4\xB8\xAD";  // one character of three bytes
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The limit is 200 bytes, and a character that crosses it is left out whole: of 199 + 3 + 4 =
  // 206 bytes 199 are shown, while 197 + 3 ends right at the limit and is kept. The size in
  // brackets counts the bytes of the whole text.
  const Case cases[] = {
      {"plain", "Task_7", "Task_7"},
      {"line breaks and escapes", "a\nb\r\x1b[2Jc\x7f", "a?b??[2Jc?"},
      {"non-ASCII kept", "采集 任务", "采集 任务"},
      {"exactly the limit", std::string(kQuotedBytes, 'x'), std::string(kQuotedBytes, 'x')},
      {"one byte over", std::string(kQuotedBytes + 1, 'x'), std::string(kQuotedBytes, 'x') + "... (201 bytes)"},
      {"ten megabytes", std::string(10485760, 'a'), std::string(kQuotedBytes, 'a') + "... (10485760 bytes)"},
      {"the cut would split a character", std::string(kQuotedBytes - 1, 'a') + cjk + "tail",
       std::string(kQuotedBytes - 1, 'a') + "... (206 bytes)"},
      {"a character ending at the limit", std::string(kQuotedBytes - 3, 'a') + cjk + "tail",
       std::string(kQuotedBytes - 3, 'a') + cjk + "... (204 bytes)"},
      {"no UTF-8 at all", std::string(kQuotedBytes + 10, '\x80'), std::string(kQuotedBytes, '\x80') + "... (210 bytes)"},
      {"control characters in a long text", std::string(300, '\n'), std::string(kQuotedBytes, '?') + "... (300 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.name;
}

TEST(PrintableTextTest, ATextKnownByItsStartSaysWhatIsKnownOfItsSize) {
  EXPECT_EQ(engine::printableStart(std::string(256, 't'), "more than 255 bytes"),
            std::string(kQuotedBytes, 't') + "... (more than 255 bytes)");
  // Three bytes are far below the limit, yet the dots are added, because the caller says there is
  // more.
  EXPECT_EQ(engine::printableStart("a\tb", "more than 3 bytes"), "a?b... (more than 3 bytes)");
}
