// The IFF reader on files made here: pixels of plain and run-length tiles,
// the chunks it skips, the failures and their messages, hostile sizes, the
// run-length decoder, the chunk stack, and eight threads reading at once.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tarvelon-ui/images/iff_reader.h"
#include "tarvelon-ui/images/image_loading.h"
#include "tests/support/iff_writer.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// File bytes (A, B, G, R) of the test picture: flat areas for runs, and every
// channel telling x or y apart.
std::array<uint8_t, 4> testPixel(uint32_t x, uint32_t y) {
  return {static_cast<uint8_t>(255 - y), static_cast<uint8_t>(x < 3 ? 10 : 200), static_cast<uint8_t>(y * 40),
          static_cast<uint8_t>(7 + x)};
}

QRgb expectedRgb(uint32_t channels, const std::array<uint8_t, 4>& b) {
  return channels == 4 ? qRgba(b[3], b[2], b[1], b[0]) : qRgb(b[2], b[1], b[0]);
}

// Every pixel of a picture read from a file of testPixel; row y of the file is
// QImage row height - 1 - y. `area` limits the check (x from, x to).
void expectTestPicture(const QImage& image, uint32_t channels, uint32_t xFrom = 0, uint32_t xTo = ~0u) {
  uint32_t width = static_cast<uint32_t>(image.width()), height = static_cast<uint32_t>(image.height());
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = xFrom; x < std::min(width, xTo); ++x) {
      std::array<uint8_t, 4> bytes = testPixel(x, y);
      if (channels == 3) bytes = {bytes[0], bytes[1], bytes[2], 0};
      ASSERT_EQ(image.pixel(x, height - 1 - y), expectedRgb(channels, bytes)) << "x " << x << " y " << y;
    }
}

void expectZero(const QImage& image, uint32_t xFrom, uint32_t xTo) {
  for (int y = 0; y < image.height(); ++y)
    for (uint32_t x = xFrom; x < xTo; ++x) ASSERT_EQ(image.pixel(x, y), 0u) << "x " << x << " y " << y;
}

// testPixel in the file order of `channels` bytes per pixel.
iffw::PixelFn pixelsOf(uint32_t channels) {
  return [channels](uint32_t x, uint32_t y) {
    std::array<uint8_t, 4> b = testPixel(x, y);
    if (channels == 3) return std::array<uint8_t, 4>{b[0], b[1], b[2], 0};
    if (channels == 1) return std::array<uint8_t, 4>{b[0], 0, 0, 0};
    return b;
  };
}

class IffReader : public HomeTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = home() + "/" + name;
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }
};

struct PictureCase {
  const char* name;
  uint32_t channels;
  bool runLength;
  QImage::Format format;  // Format_Invalid: a null image
  uint32_t width = 6, height = 5;  // in tiles of 4: full and partial tiles on both edges
};

}  // namespace

TEST_F(IffReader, PixelsOfPlainAndRunLengthTilesInEveryChannelCount) {
  const PictureCase cases[] = {
      {"4-channel plain", 4, false, QImage::Format_ARGB32},
      {"4-channel run-length", 4, true, QImage::Format_ARGB32},
      {"3-channel plain", 3, false, QImage::Format_RGB32},
      // Whole tiles, all of them shorter as runs.
      {"3-channel run-length comes back black", 3, true, QImage::Format_RGB32, 8, 8},
      {"1-channel gives no picture", 1, false, QImage::Format_Invalid},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = iffw::picture(c.width, c.height, c.channels, 4, c.runLength, pixelsOf(c.channels));
    std::string path = write("picture.iff", bytes);
    QtMessageCapture messages;
    QImage image = uiLoadIffImage(path.c_str());
    EXPECT_TRUE(messages.messages(QtDebugMsg).isEmpty()) << "only a failed read writes a message";
    if (c.format == QImage::Format_Invalid) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.format(), c.format);
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    if (c.channels == 3 && c.runLength) {
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0));
      IFF_IMAGE* record = iffReadImage(path.c_str());
      EXPECT_NE(record, nullptr);
      EXPECT_EQ(iffGetError(), IFF_ERROR_COMPRESSION) << "recorded, yet not a failure";
      iffFreeImage(record);
      continue;
    }
    expectTestPicture(image, c.channels);
    if (c.channels == 4 && c.runLength) saveScreenshot(image.scaled(240, 200), "run_length");
  }
}

// Chunks before and after the header and a whole form are skipped; "ZBUF"
// chunks among the tiles do not count as tiles.
TEST_F(IffReader, SkipsChunksFormsAndDepthTiles) {
  std::string tiles;
  std::string plain;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      for (uint8_t b : testPixel(x, y)) plain += static_cast<char>(b);
  tiles += iffw::chunk("ZBUF", iffw::bounds(0, 0, 2, 1) + std::string(24, '\x11'));
  tiles += iffw::tile(0, 0, 2, 1, plain);
  tiles += iffw::chunk("ZBUF", iffw::bounds(0, 0, 2, 1) + std::string(24, '\x22'));
  std::string file = iffw::form(
      "CIMG", iffw::chunk("FVER", "abc") + iffw::form("XTRA", iffw::chunk("INFO", "12345")) +
                  iffw::header(3, 2, iffw::kRgb | iffw::kAlpha, 1, 0) + iffw::chunk("AUTH", "someone") +
                  iffw::form("TBMP", tiles));
  QImage image = uiLoadIffImage(write("skips.iff", file).c_str());
  ASSERT_EQ(image.size(), QSize(3, 2));
  expectTestPicture(image, 4);
}

struct FailureCase {
  const char* name;
  std::string bytes;  // empty: no file at all
  const char* errorName;
};

TEST_F(IffReader, FailuresGiveNoPictureAndNameTheirError) {
  std::string good = iffw::picture(6, 5, 4, 4, false, pixelsOf(4));
  std::string header4 = iffw::header(2, 2, iffw::kRgb | iffw::kAlpha, 1, 0);
  const FailureCase cases[] = {
      {"missing file", "", "could not open file"},
      {"a form of another type", iffw::form("ILBM", header4), "unexpected tag"},
      {"no form at all", iffw::chunk("RIFF", "abcdefgh"), "unexpected tag"},
      {"compression 2", iffw::form("CIMG", iffw::header(2, 2, iffw::kRgb, 1, 2) + iffw::form("TBMP", "")),
       "unknown compression method"},
      {"a stray chunk among the tiles",
       iffw::form("CIMG", header4 + iffw::form("TBMP", iffw::chunk("JUNK", "12345678"))), "unexpected chunk"},
      {"truncated inside the tiles", good.substr(0, good.size() * 6 / 10), "could not read from file"},
      {"no header before the end", iffw::form("CIMG", iffw::chunk("FVER", "x")), "could not read from file"},
      {"no tile form before the end", iffw::form("CIMG", header4), "could not read from file"},
      // Sizes from a downloaded frame: 40 GB of pixels, and a width and
      // height whose product wraps 64 bits, are refused as out of memory.
      {"oversized picture",
       iffw::form("CIMG", iffw::header(100000, 100000, iffw::kRgb | iffw::kAlpha, 1, 0) + iffw::form("TBMP", "")),
       ""},
      {"sizes that wrap",
       iffw::form("CIMG", iffw::header(0xFFFFFFFF, 0xFFFFFFFF, iffw::kRgb | iffw::kAlpha, 1, 0)), ""},
      // The first inner chunk starts at 12: with 32-bit offsets its end,
      // 12 + 8 + 0xFFFFFFF8, would wrap to 12 and begin it again for ever.
      {"a chunk size near 2^32", iffw::form("CIMG", iffw::chunk("FVER", "abcd", 0xFFFFFFF8) + header4),
       "could not read from file"},
      {"a tile chunk size near 2^32",
       iffw::form("CIMG", header4 + iffw::form("TBMP", iffw::chunk("ZBUF", "abcd", 0xFFFFFFFC))),
       "could not read from file"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.bytes.empty() ? home() + "/missing.iff" : write("bad.iff", c.bytes);
    QtMessageCapture messages;
    EXPECT_TRUE(uiLoadIffImage(path.c_str()).isNull());
    EXPECT_EQ(messages.messages(QtDebugMsg),
              QStringList(QString("Couldn't parse the IFF file '%1' (%2).").arg(path.c_str(), c.errorName)));
  }
}

struct TileCase {
  const char* name;
  std::string secondTile;  // the tile of columns 4 to 7, last in the file
  bool secondShows;
};

// An 8 x 4 picture of two 4 x 4 tiles; the second one is damaged.
TEST_F(IffReader, ADamagedTileLeavesItsAreaZero) {
  auto tileBytes = [](uint32_t x1) {
    std::string bytes;
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = x1; x < x1 + 4; ++x)
        for (uint8_t b : testPixel(x, y)) bytes += static_cast<char>(b);
    return bytes;
  };
  std::string second = tileBytes(4);
  std::string secondRuns = iffw::runLengthTile(second, 16);
  ASSERT_LT(secondRuns.size() + 4, second.size());
  const TileCase cases[] = {
      {"outside the picture", iffw::tile(4, 0, 8, 3, second + std::string(16, '\x55')), false},
      {"bounds the wrong way round", iffw::tile(7, 0, 4, 3, second), false},
      {"plain data short of the file", iffw::tile(4, 0, 7, 3, second.substr(0, 20), 8 + second.size()), false},
      {"chunk smaller than its bounds", iffw::chunk("RGBA", "", 4), false},
      // Claims past the end of the file: only what the file holds is read.
      {"plain chunk claiming almost 4 GiB", iffw::tile(4, 0, 7, 3, second, 0xFFFFFFF0), true},
      {"run-length chunk claiming more than the file",
       iffw::tile(4, 0, 7, 3, secondRuns, 8 + second.size() - 1), true},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tiles = iffw::tile(0, 0, 3, 3, tileBytes(0)) + c.secondTile;
    std::string file = iffw::form("CIMG", iffw::header(8, 4, iffw::kRgb | iffw::kAlpha, 2, 1) +
                                              iffw::form("TBMP", tiles));
    QImage image = uiLoadIffImage(write("tiles.iff", file).c_str());
    ASSERT_EQ(image.size(), QSize(8, 4));
    expectTestPicture(image, 4, 0, 4);
    if (c.secondShows)
      expectTestPicture(image, 4, 4, 8);
    else
      expectZero(image, 4, 8);
  }
}

struct PlaneCase {
  const char* name;
  uint32_t width, height;
  std::vector<uint8_t> input;
  std::vector<uint8_t> interleaved;
};

TEST(IffRunLength, PlanesEndWhereTheirInputOrRoomEnds) {
  const PlaneCase cases[] = {
      {"repeats and literals fill each plane", 2, 1,
       {0x81, 1, 0x01, 2, 3, 0x81, 4, 0x00, 5, 0x00, 6},
       {1, 2, 4, 5, 1, 3, 4, 6}},
      // 0x82 asks for 3 bytes in a plane of 2: used up, plane 0 ends zero,
      // plane 1 goes on with the next byte.
      {"a run past the plane's end ends the plane", 2, 1, {0x82, 0x81, 9}, {0, 9, 0, 0, 0, 9, 0, 0}},
      {"a literal stops at the end of the input", 2, 2, {0x03, 1, 2}, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a repeat without its byte", 1, 1, {0x80}, {0, 0, 0, 0}},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.width * c.height * 4, 0xEE);
    ASSERT_TRUE(iffDecompressTile(c.width, c.height, 4, c.input.data(), c.input.size(), out.data()));
    EXPECT_EQ(out, c.interleaved);
  }
  iffGetError();
  std::vector<uint8_t> out(4);
  EXPECT_FALSE(iffDecompressTile(1, 1, 3, out.data(), 0, out.data()));
  EXPECT_EQ(iffGetError(), IFF_ERROR_COMPRESSION);
  EXPECT_EQ(iffGetError(), IFF_ERROR_NONE) << "reading clears it";
}

TEST_F(IffReader, ChunkStackHoldsFortyAndFormsEndAfterTheirSize) {
  std::string nested = iffw::chunk("LEAF", "x");
  for (int i = 0; i < 41; ++i) nested = iffw::form("NEST", nested);
  FILE* file = std::fopen(write("nested.iff", nested).c_str(), "rb");
  ASSERT_NE(file, nullptr);
  iffGetError();
  IFF_CHUNK chunks[kIffChunkStackDepth];
  for (IFF_CHUNK& c : chunks) c = iffBeginChunk(file);
  EXPECT_EQ(iffGetError(), IFF_ERROR_NONE);
  EXPECT_EQ(chunks[0].start, 0u);
  EXPECT_EQ(chunks[39].start, 39u * 12);
  EXPECT_EQ(chunks[39].formType, 0x4E455354u);  // "NEST"
  IFF_CHUNK overflow = iffBeginChunk(file);
  EXPECT_EQ(iffGetError(), IFF_ERROR_STACK);
  EXPECT_EQ(overflow.start, 0u) << "the outermost entry";
  iffEndChunk(file);
  EXPECT_EQ(static_cast<uint64_t>(std::ftell(file)), chunks[39].start + 8 + chunks[39].size);
  // The stack is the thread's: the next test on it starts with none open.
  for (uint32_t open = 1; open < kIffChunkStackDepth; ++open) iffEndChunk(file);
  std::fclose(file);
}

TEST(IffErrors, Names) {
  const char* names[] = {"no error",         "could not open file", "could not read from file",
                         "unexpected tag",   "unknown compression method", "unexpected chunk",
                         "chunk stack overflow", "",               "invalid arguments",
                         "could not write to file"};
  for (int code = 0; code < 10; ++code) EXPECT_STREQ(iffErrorName(code), names[code]) << code;
  EXPECT_STREQ(iffErrorName(10), "");
  EXPECT_STREQ(iffErrorName(-1), "");
}

// The thumbnail strip's eight loaders: each thread's error is its own.
TEST_F(IffReader, EightThreadsSeeOnlyTheirOwnErrors) {
  std::string good = iffw::picture(6, 5, 4, 4, false, pixelsOf(4));
  std::string header4 = iffw::header(2, 2, iffw::kRgb | iffw::kAlpha, 1, 0);
  struct Load {
    std::string path;
    int error;
    bool picture;
  };
  const Load loads[] = {
      {write("good.iff", good), IFF_ERROR_NONE, true},
      {write("runs.iff", iffw::picture(6, 5, 4, 4, true, pixelsOf(4))), IFF_ERROR_NONE, true},
      {write("black.iff", iffw::picture(6, 5, 3, 4, true, pixelsOf(3))), IFF_ERROR_COMPRESSION, true},
      {write("tag.iff", iffw::form("ILBM", header4)), IFF_ERROR_TAG, false},
      {write("compression.iff", iffw::form("CIMG", iffw::header(2, 2, 1, 1, 3))), IFF_ERROR_COMPRESSION, false},
      {write("chunk.iff", iffw::form("CIMG", header4 + iffw::form("TBMP", iffw::chunk("JUNK", "")))),
       IFF_ERROR_CHUNK, false},
      {write("short.iff", good.substr(0, good.size() / 2)), IFF_ERROR_READ, false},
      {home() + "/missing.iff", IFF_ERROR_OPEN, false},
  };
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (const Load& load : loads) {
    threads.emplace_back([&load, &mismatches] {
      for (int round = 0; round < 50; ++round) {
        IFF_IMAGE* image = iffReadImage(load.path.c_str());
        if ((image != nullptr) != load.picture) ++mismatches;
        if (iffGetError() != load.error) ++mismatches;
        iffFreeImage(image);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}
