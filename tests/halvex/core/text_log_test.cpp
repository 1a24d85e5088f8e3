/*
 * Follows a text log from creation to the removal of its file. Lines are printed through the
 * handle, read back whole and matched against a time stamp pattern, since the real times are not
 * known beforehand. A second test fills a log up to its limit. Destroying the handle also deletes
 * the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "halvex/core/alloc.h"
#include "halvex/core/text_log.h"
#include "tests/support/pattern.h"
#include "tests/support/test_env.h"

namespace {

// The day may be padded with a blank, as in "Jan  1".
const std::string kStamp =
    "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}";

// The block returned by hlvTextLogRead belongs to the caller; null becomes an empty string.
std::string readAll(HLV_TEXT_LOG* log) {
  size_t length = 0;
  char* text = hlvTextLogRead(log, &length);
  std::string out = text ? std::string(text, length) : std::string();
  if (text) hlvFree(text);
  return out;
}

}  // namespace

TEST(TextLog, LinesCarryATimeStampAndTheFileGoesAway) {
  TempDir dir;
  HLV_TEXT_LOG* log = hlvTextLogCreate(dir.path().c_str());
  ASSERT_NE(log, nullptr);
  std::string path = hlvTextLogPath(log);
  // Searching backwards from position 0 can match only there, which makes this a prefix test.
  EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 4), ".txt");
  HLV_TEXT_LOG* second = hlvTextLogCreate(dir.path().c_str());
  EXPECT_NE(std::string(hlvTextLogPath(second)), path) << "each log gets its own file";
  hlvTextLogDestroy(second);

  EXPECT_EQ(readAll(log), "");
  // One call holding two lines gets two stamps, and "third" gets the line end it lacks.
  hlvTextLogPrint(log, "first %d\nsecond\n", 1);
  hlvTextLogPrint(log, "third");
  EXPECT_TRUE(
      matchesPattern(readAll(log), kStamp + ": first 1\n" + kStamp + ": second\n" + kStamp + ": third\n"))
      << readAll(log);
  hlvTextLogPrint(log, "fourth");
  EXPECT_NE(readAll(log).find(": fourth\n"), std::string::npos) << "reading leaves the file at its end";

  hlvTextLogDestroy(log);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(hlvTextLogCreate(dir.file("missing").c_str()), nullptr);
  hlvTextLogPrint(nullptr, "ignored");
  hlvTextLogDestroy(nullptr);
}

TEST(TextLog, StopsOnceWithANoteAtTheLimit) {
  TempDir dir;
  HLV_TEXT_LOG* log = hlvTextLogCreate(dir.path().c_str());
  // An entry takes 33 characters, 23 of them the stamp, so two entries already pass 60.
  hlvTextLogSetLimit(log, 60);
  for (int i = 0; i < 10; ++i) hlvTextLogPrint(log, "entry %d", i);
  std::string text = readAll(log);
  EXPECT_TRUE(matchesPattern(text, "(" + kStamp + ": entry [0-9]\n)+" + kStamp + ": Log limit 60 reached\\.\n"))
      << text;
  EXPECT_EQ(text.find("entry 9"), std::string::npos);
  hlvTextLogDestroy(log);
}
