/*
 * Checks in-memory compression and a chunked file format, each by a route that does not rely on
 * the tested code alone. Buffers are unpacked with zlib and bzip2 directly, and packed files have
 * their framing walked by recordCount before they are decompressed and compared. The file tests
 * share a fixture whose temporary folder is counted after most calls, so a leftover temporary file
 * or partial output shows up as one entry too many. Damaged and oversized inputs are then used to
 * check that failures leave no new target and keep an existing one.
 */
#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "halvex/kit/chilkat/compress.h"
#include "tests/support/test_env.h"

namespace {

// The most input one record holds, 52428800 bytes or 50 MiB: exactly this size gives one record,
// one byte more gives two.
constexpr size_t kPiece = 0x3200000;

// MAX_WBITS expects a zlib header and trailer, and the negative value expects bare deflate data,
// so the wrong container fails here.
std::string inflateAll(const HlvSharedBuffer& packed, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
  stream.next_in = packed->data();
  stream.avail_in = static_cast<uInt>(packed->size());
  std::string out;
  char chunk[4096];
  int rc;
  // The loop runs only while inflate reports Z_OK. Truncated input ends it with an error code,
  // because inflate cannot make progress, and the check after the loop catches that.
  do {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    rc = inflate(&stream, Z_NO_FLUSH);
    // Only the part of the chunk that was filled is added; the final call, which returns
    // Z_STREAM_END, may also carry data.
    out.append(chunk, sizeof chunk - stream.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&stream);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

std::string bunzipAll(const HlvSharedBuffer& packed, size_t expected) {
  // The spare byte lets an output one byte too long show up as a wrong size in the caller's
  // comparison.
  std::string out(expected + 1, '\0');
  unsigned size = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffDecompress(out.data(), &size, reinterpret_cast<char*>(packed->data()),
                                       static_cast<unsigned>(packed->size()), 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

// Compressible, with every 4 KiB block stamped with its number, so that a
// block put in the wrong place or dropped at a record boundary shows.
std::string sample(size_t size) {
  // The bytes depend only on the size, so the same call gives the same data every time.
  std::string pattern;
  for (uint64_t i = 0; pattern.size() < 16384; ++i) pattern += std::to_string(i * 2654435761u % 100000) + ",";
  pattern.resize(16384);
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size; at += pattern.size())
    memcpy(bytes.data() + at, pattern.data(), std::min(pattern.size(), size - at));
  // Copies all eight bytes of block, which relies on a 64-bit size_t. A tail shorter than eight
  // bytes gets no stamp: with a size of 4100, block 1 at 4096 is skipped.
  for (size_t at = 0, block = 0; at + 8 <= size; at += 4096, ++block) memcpy(bytes.data() + at, &block, 8);
  return bytes;
}

TEST(CompressToBuffer, EachKindRoundTripsWithItsOwnDecoder) {
  const std::string text = sample(200000);
  HlvSharedBuffer zlib = hlvCompressToBuffer(HLV_COMPRESS_ZLIB, text.data(), text.size());
  HlvSharedBuffer raw = hlvCompressToBuffer(HLV_COMPRESS_DEFLATE, text.data(), text.size());
  HlvSharedBuffer bz = hlvCompressToBuffer(HLV_COMPRESS_BZIP2, text.data(), text.size());
  ASSERT_TRUE(zlib && raw && bz);
  EXPECT_EQ((*zlib)[0] & 0x0F, 8) << "zlib header: deflate method";
  // The first two bytes, read as a big-endian number, must be a multiple of 31; 0x78 0x9C, for
  // example, is 30876, or 31 times 996.
  EXPECT_EQ(((*zlib)[0] << 8 | (*zlib)[1]) % 31, 0) << "zlib header check bits";
  EXPECT_EQ(inflateAll(zlib, MAX_WBITS), text);
  EXPECT_EQ(inflateAll(raw, -MAX_WBITS), text);
  EXPECT_EQ(bunzipAll(bz, text.size()), text);
  EXPECT_LT(zlib->size(), text.size());

  // A null pointer is valid with length 0 and still gives a complete stream; with length 3, as in
  // the next test, it is an error.
  HlvSharedBuffer empty = hlvCompressToBuffer(HLV_COMPRESS_ZLIB, nullptr, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(inflateAll(empty, MAX_WBITS), "");
}

TEST(CompressToBuffer, UnavailableKindsAndBadInputFail) {
  const char bytes[] = "abc";
  EXPECT_FALSE(hlvCompressToBuffer(HLV_COMPRESS_PPMD, bytes, 3));
  EXPECT_FALSE(hlvCompressToBuffer(0, bytes, 3));
  EXPECT_FALSE(hlvCompressToBuffer(99, bytes, 3));
  EXPECT_FALSE(hlvCompressToBuffer(HLV_COMPRESS_ZLIB, nullptr, 3));
}

// gtest builds a new fixture for each test, so each one starts with an empty folder and its entry
// counts begin at zero.
class ChunkedFile : public ::testing::Test {
 protected:
  std::string path(const char* name) { return dir_.file(name); }
  size_t entries() {
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir_.path())) ++count;
    return count;
  }
  TempDir dir_;
};

// Reads a little-endian word. The cast to uint8_t keeps bytes of 0x80 and above from being
// sign-extended into the higher bits. The caller ensures that four bytes remain.
uint32_t wordAt(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Walks the records; -1 when the framing is wrong.
int recordCount(const std::string& packed) {
  // The file opens with a four-byte version word of 1. Each record then has a four-byte marker, a
  // four-byte payload length and the payload, so a first payload of 10 bytes puts the next record
  // at 4 + 8 + 10 = 22.
  if (packed.size() < 4 || wordAt(packed, 0) != 1) return -1;
  int records = 0;
  for (size_t at = 4; at < packed.size(); ++records) {
    if (at + 8 > packed.size() || wordAt(packed, at) != 0xA5A5A5A5u) return -1;
    at += 8 + wordAt(packed, at + 4);
  }
  return records;
}

TEST_F(ChunkedFile, RoundTripsAroundTheRecordBoundary) {
  // An empty input gives the version word alone, with no records, and must still restore to an
  // empty file.
  struct Case {
    size_t size;
    int records;
  } cases[] = {{0, 0}, {1, 1}, {kPiece - 1, 1}, {kPiece, 1}, {kPiece + 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string original = sample(c.size);
    ASSERT_TRUE(writeTestFile(path("in"), original));
    ASSERT_EQ(hlvChilkatFileCompress(path("in").c_str(), path("in.gz").c_str()), 1);
    std::string packed = readTestFile(path("in.gz"));
    EXPECT_EQ(recordCount(packed), c.records);
    ASSERT_EQ(hlvChilkatFileDecompress(path("in.gz").c_str(), path("out").c_str()), 1);
    std::string restored = readTestFile(path("out"));
    EXPECT_EQ(restored.size(), original.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both strings, which can hold 50
    // MiB each.
    EXPECT_TRUE(restored == original);
    // The entries are in, in.gz and out; each round overwrites them, so the number stays at three.
    EXPECT_EQ(entries(), 3u) << "no temporary file is left";
  }
}

TEST_F(ChunkedFile, DamagedFilesFailAndLeaveNoTarget) {
  std::string original = sample(300000);
  ASSERT_TRUE(writeTestFile(path("in"), original));
  ASSERT_EQ(hlvChilkatFileCompress(path("in").c_str(), path("good").c_str()), 1);
  const std::string good = readTestFile(path("good"));
  std::string flippedMarker = good;
  // The first marker fills bytes 4 to 7, so this hits the marker and not the version word.
  flippedMarker[5] ^= 0x01;
  std::string flippedData = good;
  // The middle of the file lies well past the first 12 bytes of framing, inside compressed data.
  flippedData[good.size() / 2] ^= 0x55;
  std::string wrongVersion = good;
  wrongVersion[0] = 2;
  // Cutting at 10 bytes leaves the version word and six of the eight header bytes. The three
  // trailing bytes are too few for another header, so leftovers must be rejected and not ignored.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"flipped marker", flippedMarker},
      {"truncated record", good.substr(0, good.size() - 1)},
      {"cut inside a record header", good.substr(0, 10)},
      {"trailing bytes", good + "xyz"},
      {"flipped data", flippedData},
      {"wrong version", wrongVersion},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeTestFile(path("bad"), c.bytes));
    EXPECT_EQ(hlvChilkatFileDecompress(path("bad").c_str(), path("out").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
    // The three are in, good and bad; out must never appear.
    EXPECT_EQ(entries(), 3u);
  }
  EXPECT_EQ(hlvChilkatFileDecompress(path("absent").c_str(), path("out").c_str()), 0);
  EXPECT_EQ(hlvChilkatFileCompress(path("absent").c_str(), path("out").c_str()), 0);
  EXPECT_EQ(entries(), 3u);
}

// A small file that inflates far beyond what was announced: the output
// stops at the bound and nothing of it is left.
TEST_F(ChunkedFile, TheLimitedFormStopsABombAndLeavesNoTarget) {
  // The extra 4096 bytes push the data into a second record. A limit one byte below the full size
  // is crossed only there, so the bound has to cover the running total, not each record.
  const std::string zeros(kPiece + 4096, '\0');
  ASSERT_TRUE(writeTestFile(path("in"), zeros));
  ASSERT_EQ(hlvChilkatFileCompress(path("in").c_str(), path("bomb.gz").c_str()), 1);
  ASSERT_LT(readTestFile(path("bomb.gz")).size(), zeros.size() / 100);
  // With the input gone, bomb.gz is the only entry expected after each round.
  ASSERT_TRUE(std::filesystem::remove(path("in")));
  struct Case {
    // The limit is inclusive: output of exactly this many bytes succeeds, one byte less fails.
    uint64_t limit;
    int result;
  } cases[] = {{0, 0}, {1 << 20, 0}, {zeros.size() - 1, 0}, {zeros.size(), 1}, {UINT64_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(hlvChilkatFileDecompressLimited(path("bomb.gz").c_str(), path("out").c_str(), c.limit), c.result);
    EXPECT_EQ(std::filesystem::exists(path("out")), c.result == 1);
    // Clears the output of a successful round so that the next one starts without a target; after
    // a failed round there is nothing to remove.
    std::filesystem::remove(path("out"));
    EXPECT_EQ(entries(), 1u) << "no partial output is left";
  }
}

TEST_F(ChunkedFile, AFailureKeepsAnExistingTarget) {
  ASSERT_TRUE(writeTestFile(path("bad"), "not compressed"));
  // The old content must survive a failed run, so the target may be replaced only once decoding
  // has succeeded.
  ASSERT_TRUE(writeTestFile(path("out"), "keep me"));
  EXPECT_EQ(hlvChilkatFileDecompress(path("bad").c_str(), path("out").c_str()), 0);
  EXPECT_EQ(readTestFile(path("out")), "keep me");
}

}  // namespace
