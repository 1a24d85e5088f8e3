/*
 * Encrypts and decrypts files and memory buffers with a passphrase, and checks both the restored
 * bytes and the layout of the sealed ones. A sealed file is a 44-byte header followed by records,
 * each with an 8-byte frame ahead of its content. The helpers read that layout on their own, so
 * the file tests can check record boundaries and aim damage at one chosen field. Stray files are
 * found by counting the entries of the test folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/crypto/crypto.h"
#include "tests/support/test_env.h"

namespace {

// Plain bytes that fill one record: 52428800, which is 50 MiB. One byte more starts a second
// record.
constexpr size_t kPiece = 0x3200000;
const char* kPass = "transfer passphrase";

// Reads four bytes, lowest first, so 01 00 00 00 gives 1. The casts to uint8_t keep bytes from
// 0x80 up from being sign-extended. The caller has to make sure that at + 3 lies inside the
// string.
uint32_t wordAt(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Record lengths of an encrypted file; empty with ok false when the framing
// is wrong.
std::vector<uint32_t> recordLengths(const std::string& sealed, bool* ok) {
  std::vector<uint32_t> lengths;
  *ok = false;
  // The header is a 4-byte version, 1, and 40 hex digits; exactly 44 bytes is valid and means no
  // records.
  if (sealed.size() < 44 || wordAt(sealed, 0) != 1) return lengths;
  for (size_t at = 44; at < sealed.size();) {
    // The size test comes first, as wordAt has no bounds check of its own.
    if (at + 8 > sealed.size() || wordAt(sealed, at) != 0xA5A5A5A5u) return lengths;
    lengths.push_back(wordAt(sealed, at + 4));
    at += 8 + lengths.back();
  }
  *ok = true;
  return lengths;
}

// Repeatable bytes from a linear congruential generator. The top byte of the state is taken
// because the low bits of such a generator repeat after short cycles.
std::string sample(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

class EncryptedFile : public ::testing::Test {
 protected:
  std::string path(const char* name) { return dir_.file(name); }
  size_t entries() {
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir_.path())) ++count;
    return count;
  }
  TempDir dir_;
};

TEST_F(EncryptedFile, RoundTripsAroundTheRecordBoundary) {
  struct Case {
    size_t size;
    size_t records;
  } cases[] = {{0, 0}, {1, 1}, {kPiece - 1, 1}, {kPiece, 1}, {kPiece + 1, 2}};
  CStore store;
  const std::string digest = hlvSha1Hex(kPass, strlen(kPass), &store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string original = sample(c.size);
    ASSERT_TRUE(writeTestFile(path("plain"), original));
    ASSERT_EQ(hlvEncryptFile(path("plain").c_str(), path("plain.enc").c_str(), kPass), 1);

    std::string sealed = readTestFile(path("plain.enc"));
    EXPECT_EQ(sealed.substr(4, 40), digest);
    bool ok = false;
    std::vector<uint32_t> lengths = recordLengths(sealed, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lengths.size(), c.records);
    uint64_t plainInRecords = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      // salt + IV + padded cipher text of at most one piece
      size_t piece = std::min(kPiece, c.size - i * kPiece);
      // Padding adds 1 to 16 bytes: a 1-byte piece gives 32 + 16 = 48, and a full piece of
      // 52428800 bytes gives 52428848.
      EXPECT_EQ(lengths[i], 32 + (piece / 16 + 1) * 16);
      plainInRecords += piece;
    }
    EXPECT_EQ(plainInRecords, c.size);

    ASSERT_EQ(hlvDecryptFile(path("plain.enc").c_str(), path("restored").c_str(), kPass), 1);
    std::string restored = readTestFile(path("restored"));
    EXPECT_EQ(restored.size(), original.size());
    EXPECT_TRUE(restored == original);
    // Each round overwrites the same three names, plain, plain.enc and restored, so the count
    // stays at 3.
    EXPECT_EQ(entries(), 3u) << "no temporary file is left";
  }
}

TEST_F(EncryptedFile, BadInputFailsAndLeavesNoTarget) {
  // 100000 is a multiple of 16, so the padding is a full block of 0x10 bytes, and the flip of 0x40
  // below turns its length into 0x50.
  ASSERT_TRUE(writeTestFile(path("plain"), sample(100000)));
  ASSERT_EQ(hlvEncryptFile(path("plain").c_str(), path("good").c_str(), kPass), 1);
  const std::string good = readTestFile(path("good"));
  std::string flippedMarker = good;
  flippedMarker[44] ^= 0x01;
  std::string flippedCipher = good;
  // The byte before the last block flips the same bit of the decrypted
  // padding length, which becomes 0x41 or more: never valid.
  flippedCipher[good.size() - 17] ^= 0x40;
  std::string wrongVersion = good;
  wrongVersion[0] = 2;
  std::string oddLength = good;
  // Hits the low byte of the record length: 100048 becomes 100049, which is no multiple of 16.
  oddLength[48] ^= 0x01;
  struct Case {
    const char* what;
    std::string bytes;
    const char* passphrase;
  } cases[] = {
      {"wrong passphrase", good, "another passphrase"},
      {"flipped marker", flippedMarker, kPass},
      {"truncated record", good.substr(0, good.size() - 1), kPass},
      {"cut in the header", good.substr(0, 30), kPass},
      {"cut after a record frame", good + std::string("\xA5\xA5\xA5\xA5", 4), kPass},
      {"broken padding", flippedCipher, kPass},
      {"wrong version", wrongVersion, kPass},
      {"record length not in blocks", oddLength, kPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeTestFile(path("bad"), c.bytes));
    EXPECT_EQ(hlvDecryptFile(path("bad").c_str(), path("out").c_str(), c.passphrase), 0);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
    EXPECT_EQ(entries(), 3u);
  }
  EXPECT_EQ(hlvDecryptFile(path("absent").c_str(), path("out").c_str(), kPass), 0);
  EXPECT_EQ(hlvEncryptFile(path("absent").c_str(), path("out").c_str(), kPass), 0);
  EXPECT_EQ(hlvEncryptFile(path("plain").c_str(), path("out").c_str(), nullptr), 0);
  EXPECT_EQ(entries(), 3u);

  // A failed decryption must leave an older target as it was, so the result cannot be written
  // straight over it.
  ASSERT_TRUE(writeTestFile(path("out"), "keep me"));
  EXPECT_EQ(hlvDecryptFile(path("good").c_str(), path("out").c_str(), "another passphrase"), 0);
  EXPECT_EQ(readTestFile(path("out")), "keep me");
}

TEST_F(EncryptedFile, EveryEncryptionUsesFreshSaltAndIv) {
  ASSERT_TRUE(writeTestFile(path("plain"), std::string(1000, 'a')));
  ASSERT_EQ(hlvEncryptFile(path("plain").c_str(), path("one").c_str(), kPass), 1);
  ASSERT_EQ(hlvEncryptFile(path("plain").c_str(), path("two").c_str(), kPass), 1);
  std::string one = readTestFile(path("one")), two = readTestFile(path("two"));
  ASSERT_EQ(one.size(), two.size());
  // Byte 52 is where the first record's content starts, after 44 header bytes and the 8-byte
  // frame. The same passphrase and length make everything before it equal.
  EXPECT_EQ(one.substr(0, 52), two.substr(0, 52)) << "same header and record frame";
  EXPECT_NE(one.substr(52), two.substr(52));
}

// Frees a decrypted buffer with hlvFree even when a check ends the test early. Each object must
// stay the only holder of its buffer, or it would be freed twice.
struct Plain {
  char* bytes = nullptr;
  ~Plain() {
    if (bytes) hlvFree(bytes);
  }
};

TEST(EncryptedBuffer, Base64RoundTripAndRefusals) {
  const std::string message("pass\0word \xC3\xA9", 12);
  char* text = hlvEncryptBase64(kPass, message.data(), message.size());
  ASSERT_NE(text, nullptr);
  std::string base64(text);
  hlvFree(text);
  EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);

  size_t length = 99;
  Plain plain{hlvDecryptBase64(kPass, (" " + base64 + "\n").c_str(), &length)};
  ASSERT_NE(plain.bytes, nullptr);
  EXPECT_EQ(std::string(plain.bytes, length), message);
  EXPECT_EQ(plain.bytes[length], '\0');

  // The new character is still in the Base64 alphabet, so the refusal has to come from the
  // decryption and not from the decoding.
  std::string damaged = base64;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {base64.substr(0, base64.size() - 4), std::string("not*base64!"), damaged,
                                 std::string()}) {
    length = 99;
    Plain refused{hlvDecryptBase64(kPass, bad.c_str(), &length)};
    EXPECT_EQ(refused.bytes, nullptr) << bad;
    EXPECT_EQ(length, 0u);
  }
  Plain wrong{hlvDecryptBase64("wrong", base64.c_str(), &length)};
  EXPECT_EQ(wrong.bytes, nullptr);

  // Empty input still yields text, and decrypting it gives a real buffer with length 0; null stays
  // reserved for a refusal.
  char* empty = hlvEncryptBase64(kPass, nullptr, 0);
  ASSERT_NE(empty, nullptr);
  Plain nothing{hlvDecryptBase64(kPass, empty, &length)};
  hlvFree(empty);
  ASSERT_NE(nothing.bytes, nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(EncryptedBuffer, BuiltInPassphraseIsASetting) {
  EXPECT_EQ(strlen(hlvCryptoBuiltinPassphrase()), 10u);
  hlvSettingOverride(HLV_SETTING_CRYPTO_BUILTIN_PASSPHRASE, "replaced");
  EXPECT_STREQ(hlvCryptoBuiltinPassphrase(), "replaced");
  hlvSettingOverride(HLV_SETTING_CRYPTO_BUILTIN_PASSPHRASE, nullptr);
}

}  // namespace
