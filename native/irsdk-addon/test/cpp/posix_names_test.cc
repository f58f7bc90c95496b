// The POSIX stand-in's names: the usual ones without a suffix, every one
// of them moved by a suffix, and nothing at all for a suffix that could
// reach outside the names or onto another object's.
#include <gtest/gtest.h>

#include <string>

#include "telemetry/posix_names.h"

namespace irsdk::platform {
namespace {

TEST(PosixNames, WithoutASuffixAreTheUsualNames) {
  for (const char* suffix : {static_cast<const char*>(nullptr), ""}) {
    PosixNames names = posixNamesFor(suffix);
    EXPECT_FALSE(names.refused);
    EXPECT_STREQ(names.mapping, "/IRSDKMemMapFileName");
    EXPECT_STREQ(names.event, "/IRSDKDataValidEvent");
    EXPECT_STREQ(names.queue, "/IRSDKBroadcastMsg");
    EXPECT_STREQ(names.owner, "/IRSDKMemMapFileName.owner");
  }
}

TEST(PosixNames, ASuffixMovesEveryName) {
  PosixNames names = posixNamesFor("t1234");
  EXPECT_FALSE(names.refused);
  EXPECT_STREQ(names.mapping, "/IRSDKMemMapFileName.t1234");
  EXPECT_STREQ(names.event, "/IRSDKDataValidEvent.t1234");
  EXPECT_STREQ(names.queue, "/IRSDKBroadcastMsg.t1234");
  EXPECT_STREQ(names.owner, "/IRSDKMemMapFileName.t1234.owner");
}

TEST(PosixNames, TheLongestSuffixFitsWhole) {
  std::string suffix(kMaxNameSuffixLength, 'z');
  PosixNames names = posixNamesFor(suffix.c_str());
  EXPECT_FALSE(names.refused);
  EXPECT_EQ(std::string(names.owner),
            "/IRSDKMemMapFileName." + suffix + ".owner");
}

TEST(PosixNames, OnlyShortSuffixesOfLettersDigitsDashAndUnderscore) {
  struct Case {
    std::string suffix;
    bool acceptable;
  };
  const Case cases[] = {
      {"t1234", true},
      {"Run_7-b", true},
      {std::string(kMaxNameSuffixLength, 'a'), true},
      {std::string(kMaxNameSuffixLength + 1, 'a'), false},
      {"", false},
      {"a/b", false},                // a path
      {"..", false},                 // a path, and no name at all
      {"a.b", false},                // another object's name
      {"owner", false},              // the block would be the usual owner file
      {"a b", false},                // blanks
      {"\xc3\xa9t\xc3\xa9", false},  // letters, but not ASCII ones
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceptableNameSuffix(c.suffix), c.acceptable) << c.suffix;
    if (c.suffix.find('\0') != std::string::npos || c.suffix.empty()) continue;
    PosixNames names = posixNamesFor(c.suffix.c_str());
    EXPECT_EQ(names.refused, !c.acceptable) << c.suffix;
    if (!c.acceptable) {
      EXPECT_STREQ(names.mapping, "") << c.suffix;
      EXPECT_STREQ(names.event, "") << c.suffix;
      EXPECT_STREQ(names.queue, "") << c.suffix;
      EXPECT_STREQ(names.owner, "") << c.suffix;
    }
  }
}

}  // namespace
}  // namespace irsdk::platform
