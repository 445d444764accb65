// How the FTP client turns the URLs its callers join into request paths, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "storage/FtpUrl.h"
#include "storage/UpLoadFiles.h"

using UpLoad::FtpUrl;
using UpLoad::FtpUrlError;

namespace {

TEST(FtpUrlTest, JoinedPathsAreNormalisedAndEachNameEncoded) {
  struct Case {
    std::string url;
    std::string folder;
    std::string relative;
  };
  const Case cases[] = {
      // The root ends in "/" and callers begin with "/": the doubled slash is not an absolute path.
      {"ftp://127.0.0.1//Other", "ftp://127.0.0.1/Other/", "Other"},
      {"ftp://127.0.0.1/Other/2026-01-02-03-04-05-SN1//", "ftp://127.0.0.1/Other/2026-01-02-03-04-05-SN1/",
       "Other/2026-01-02-03-04-05-SN1"},
      {"ftp://127.0.0.1:2121/./a///b/./", "ftp://127.0.0.1:2121/a/b/", "a/b"},
      {"FTP://host-1.lan/a b/c#d?e%f", "ftp://host-1.lan/a%20b/c%23d%3Fe%25f/", "a b/c#d?e%f"},
      {"ftp://127.0.0.1/数据;x", "ftp://127.0.0.1/%E6%95%B0%E6%8D%AE%3Bx/", "数据;x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const FtpUrl url = FtpUrl::Parse(c.url);
    EXPECT_EQ(url.FolderUrl(), c.folder);
    EXPECT_EQ(url.RelativePath(), c.relative);
    EXPECT_EQ(url.FileUrl() + "/", c.folder);
  }
  EXPECT_EQ(FtpUrl::Parse("ftp://127.0.0.1/").FolderUrl(), "ftp://127.0.0.1/");
  EXPECT_EQ(FtpUrl::Parse("ftp://127.0.0.1").FolderUrl(), "ftp://127.0.0.1/");
}

TEST(FtpUrlTest, RefusesWhatCouldChangeTheCommandOrLeaveTheLoginFolder) {
  const std::string refused[] = {
      std::string("ftp://127.0.0.1/a\r\nDELE b"),
      std::string("ftp://127.0.0.1/a\nb"),
      std::string("ftp://127.0.0.1/a\rb"),
      std::string("ftp://127.0.0.1/a") + '\0' + "b",
      "ftp://127.0.0.1/../etc",
      "ftp://127.0.0.1/a/../../b",
      "",  // the root not set yet
      "ftp:///a",
      "/Other",
      "http://127.0.0.1/a",
      "ftp://user:secret@127.0.0.1/a",  // a login never travels in a URL
      "ftp://127.0.0.1:0/a",
      "ftp://127.0.0.1:99999/a",
      "ftp://127.0.0.1:21x/a",
      "ftp://127.0.0.1?x/a",
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(testing::PrintToString(url));
    EXPECT_THROW(FtpUrl::Parse(url), FtpUrlError);
  }
  // The message does not carry the refused text into a log line.
  try {
    FtpUrl::Parse("ftp://127.0.0.1/a\r\nPASS x");
  } catch (const FtpUrlError& e) {
    EXPECT_EQ(std::string(e.what()).find("PASS"), std::string::npos);
  }
  EXPECT_THROW(FtpUrl::Parse("ftp://127.0.0.1/").FileUrl(), FtpUrlError);
  EXPECT_THROW(FtpUrl::Parse("ftp://127.0.0.1//").RelativePath(), FtpUrlError);
}

TEST(FtpUrlTest, PercentagesUse64BitCountsAndNeverDivideByZero) {
  constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
  EXPECT_FLOAT_EQ(UpLoad::UpLoadFiles::Percentage(3 * kGiB, 6 * kGiB), 50.0f);
  EXPECT_FLOAT_EQ(UpLoad::UpLoadFiles::Percentage(5 * kGiB, 5 * kGiB), 100.0f);
  EXPECT_FLOAT_EQ(UpLoad::UpLoadFiles::Percentage(kGiB / 4, 5 * kGiB), 5.0f);
  EXPECT_FLOAT_EQ(UpLoad::UpLoadFiles::Percentage(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(UpLoad::UpLoadFiles::Percentage(10, 0), 0.0f);
}

}  // namespace
