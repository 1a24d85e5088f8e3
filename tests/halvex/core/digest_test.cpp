/*
 * Checks the SHA-1, MD5 and CRC-32 helpers against published vectors, zlib and the sha1sum
 * command. Digests come back as upper-case hex text, made either with the help of a CStore or in a
 * buffer from the caller, and a null result stands for failure. File digests are compared with
 * sha1sum on temporary files whose sizes are picked to sit on awkward boundaries.
 */
#include "halvex/core/digest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "halvex/core/store.h"
#include "tests/support/test_env.h"

namespace {

// The cast to unsigned char in the lambda matters, since std::toupper is undefined for negative
// values other than EOF.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string sha1sumOf(const std::string& path) {
  int status = -1;
  std::string output = runTestCommand("sha1sum '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  // sha1sum prints 40 lower-case hex digits and then the file name, so the text is cut and raised
  // to match the library's form.
  return upper(output.substr(0, 40));
}

std::string randomBytes(size_t size) {
  std::mt19937 generator(7);  // a fixed pattern is enough for content
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

TEST(DigestTest, KnownVectors) {
  CStore store;
  EXPECT_STREQ(hlvSha1Hex("abc", 3, &store), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_STREQ(hlvSha1Hex("", 0, &store), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_STREQ(hlvMd5Hex("abc", 3, &store), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(hlvSha1Hex("abc", 3, nullptr), nullptr);

  // An MD5 digest is 32 hex digits plus the terminator, so 32 bytes are refused and 33 are enough.
  // SHA-1 needs 41, which is why the 33-byte buffer fails for it below.
  char small[32];
  EXPECT_EQ(hlvMd5HexBuf("abc", 3, small, sizeof small), nullptr);
  char fits[33];
  EXPECT_STREQ(hlvMd5HexBuf("abc", 3, fits, sizeof fits), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(hlvSha1HexBuf("abc", 3, fits, sizeof fits), nullptr);
  char sha1[41];
  EXPECT_STREQ(hlvSha1HexBuf("abc", 3, sha1, sizeof sha1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(DigestTest, Crc32ContinuesAndFormats) {
  CStore store;
  EXPECT_STREQ(hlvCrc32Text("123456789", &store), "CBF43926");
  // The CRC of no bytes is 0, and the text is not padded to eight digits.
  EXPECT_STREQ(hlvCrc32Text("", &store), "0");
  EXPECT_EQ(hlvCrc32Text(nullptr, &store), nullptr);
  uint32_t whole = hlvCrc32Update(0, "123456789", 9);
  // The result of one call is the start value of the next, so 4 bytes and then 5 give the CRC of
  // all 9.
  uint32_t parts = hlvCrc32Update(hlvCrc32Update(0, "1234", 4), "56789", 5);
  EXPECT_EQ(whole, 0xCBF43926u);
  EXPECT_EQ(parts, whole);
  EXPECT_EQ(hlvCrc32Update(whole, nullptr, 5), whole);
}

// Peers check bulk bodies with zlib's CRC: every length and split of a long
// buffer must give the same number.
TEST(DigestTest, Crc32OfLongBuffersMatchesZlib) {
  std::vector<unsigned char> bytes(1 << 20);
  uint32_t seed = 12345;
  for (auto& b : bytes) b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
  // With length 1 the split below is 0, so an empty first piece is covered too; 4097 splits into
  // 1365 and 2732 bytes.
  for (size_t length : {size_t(1), size_t(15), size_t(4097), bytes.size()}) {
    SCOPED_TRACE(length);
    uint32_t expected = static_cast<uint32_t>(crc32_z(0, bytes.data(), length));
    EXPECT_EQ(hlvCrc32Update(0, bytes.data(), length), expected);
    size_t split = length / 3;
    EXPECT_EQ(hlvCrc32Update(hlvCrc32Update(0, bytes.data(), split), bytes.data() + split, length - split), expected);
  }
}

TEST(DigestTest, KeyIgnoresSeparatorsAndOuterBlanks) {
  CStore store;
  // Blanks at the ends, the colon and both kinds of slash drop out, leaving the 15 characters of
  // CProjectsshot01.
  EXPECT_STREQ(hlvSha1Key("  C:\\Projects/shot:01 \n", &store), hlvSha1Hex("CProjectsshot01", 15, &store));
  EXPECT_STREQ(hlvSha1Key("C:/Projects\\shot01", &store), hlvSha1Key("CProjectsshot01", &store));
  EXPECT_EQ(hlvSha1Key(nullptr, &store), nullptr);
}

TEST(DigestTest, FileMatchesSha1sumAcrossReadBoundaries) {
  TempDir dir;
  const size_t mib = 1 << 20;
  // One byte below, at and above 1 MiB, then three full MiB with a short tail of 17 bytes.
  for (size_t size : {size_t{0}, size_t{1}, mib - 1, mib, mib + 1, 3 * mib + 17}) {
    std::string path = dir.file("data_" + std::to_string(size));
    ASSERT_TRUE(writeTestFile(path, randomBytes(size)));
    CStore store;
    const char* digest = hlvSha1File(path.c_str(), &store);
    ASSERT_NE(digest, nullptr) << size;
    // The right side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(digest, sha1sumOf(path)) << size;
  }
}

TEST(DigestTest, SparseFileBeyondTwoGiBMatchesSha1sum) {
  TempDir dir;
  std::string path = dir.file("sparse.bin");
  int status = -1;
  // The size is 2^31 + 1, just past what a signed 32-bit integer holds. truncate writes no data,
  // so the file takes hardly any disk space.
  runTestCommand("truncate -s 2147483649 '" + path + "'", &status);
  ASSERT_EQ(status, 0);
  CStore store;
  const char* digest = hlvSha1File(path.c_str(), &store);
  ASSERT_NE(digest, nullptr);
  EXPECT_EQ(digest, sha1sumOf(path));
}

TEST(DigestTest, UnreadableFilesGiveNull) {
  TempDir dir;
  CStore store;
  EXPECT_EQ(hlvSha1File(dir.file("missing").c_str(), &store), nullptr);
  EXPECT_EQ(hlvSha1File(dir.path().c_str(), &store), nullptr);  // a folder
  EXPECT_EQ(hlvSha1File(nullptr, &store), nullptr);
  // A file whose content does not match its size (it reports 0 bytes but
  // reads more) is refused like one that changes size while it is read.
  EXPECT_EQ(hlvSha1File("/proc/self/status", &store), nullptr);
}

TEST(DigestTest, WidePathNamesTheSameFile) {
  TempDir dir;
  std::string path = dir.file("r\xC3\xA9sum\xC3\xA9.txt");
  ASSERT_TRUE(writeTestFile(path, "abc"));
  std::u16string wide = u"";
  // Widening byte by byte is right only while the folder's path is ASCII. The cast keeps a high
  // byte from being sign-extended.
  for (char c : dir.path()) wide.push_back(static_cast<unsigned char>(c));
  wide += u"/r\u00e9sum\u00e9.txt";
  CStore store;
  EXPECT_STREQ(hlvSha1FileW(wide.c_str(), &store), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // 0xD800 is a high surrogate with no partner, so the path has no valid UTF-8 form and the call
  // gives null.
  const char16_t bad[] = {u'/', 0xD800, 0};
  EXPECT_EQ(hlvSha1FileW(bad, &store), nullptr);
}

}  // namespace
