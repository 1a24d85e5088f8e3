/*
 * Decodes a tiled IFF picture from disk into one heap-allocated pixel buffer. iffReadImage opens
 * the file and resets the thread's state; readImage then goes forward through the chunks: outer
 * form, header, tile form, tiles. Each chunk begun is pushed on a per-thread stack, and ending it
 * seeks to its computed end, so a step may stop reading anywhere inside a chunk. Problems are
 * recorded in the same per-thread state. A problem within one tile leaves that tile zero, while a
 * broken structure gives up the whole picture.
 */
#include "tarvelon-ui/images/iff_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"

namespace {

constexpr uint32_t fourCc(const char (&text)[5]) {
  // Each character passes through uint8_t so that a negative char cannot spread its sign bits over
  // the other bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kTagForm = fourCc("FOR4");
constexpr uint32_t kFormImage = fourCc("CIMG");
constexpr uint32_t kFormTiles = fourCc("TBMP");
constexpr uint32_t kTagHeader = fourCc("TBHD");
constexpr uint32_t kTagTile = fourCc("RGBA");
constexpr uint32_t kTagDepth = fourCc("ZBUF");

constexpr uint32_t kFlagRgb = 0x1;
constexpr uint32_t kFlagAlpha = 0x2;
constexpr uint32_t kTileBoundsBytes = 8;  // x1, y1, x2, y2

// Entries 0 to depth - 1 are the chunks now open, outermost first; those above are leftovers.
// thread_local below gives each thread its own copy, which is why no lock is needed.
struct IffThreadState {
  IFF_CHUNK stack[kIffChunkStackDepth] = {};
  uint32_t depth = 0;
  int error = IFF_ERROR_NONE;
};
thread_local IffThreadState t_iff;

void recordError(int code) {
  // Keeps the first code, so the errors that follow from a failure do not hide its cause.
  if (t_iff.error == IFF_ERROR_NONE) t_iff.error = code;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct ImageDeleter {
  void operator()(IFF_IMAGE* image) const { iffFreeImage(image); }
};
using ImagePtr = std::unique_ptr<IFF_IMAGE, ImageDeleter>;

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t flags = 0;
  uint32_t tiles = 0;
  uint32_t compression = 0;
};

// An open file with its size, so that claims can be checked against it.
struct Reader {
  FILE* file;
  uint64_t fileSize;

  // The end-of-file flag is set only by a read that runs past the end, so a file that stops
  // exactly after a chunk's header has not failed yet.
  bool failed() const { return std::feof(file) || std::ferror(file); }
  uint64_t offset() const {
    off_t at = ftello(file);
    // A position that cannot be told counts as the end of the file, which makes remaining() 0 and
    // stops any tile data from being read.
    return at < 0 ? fileSize : static_cast<uint64_t>(at);
  }
  uint64_t remaining() const {
    uint64_t at = offset();
    return at < fileSize ? fileSize - at : 0;
  }
  bool readExact(uint8_t* into, uint64_t length) const {
    return std::fread(into, 1, length, file) == length;
  }
};

// Begins chunks at the current level until `wanted` says one is found; every
// other chunk is skipped. A read failure or the end of the file records
// error 2.
template <typename Wanted>
bool findChunk(const Reader& reader, Wanted wanted) {
  for (;;) {
    // Tested here because iffBeginChunk on a full stack would return the outermost entry without
    // reading anything.
    if (t_iff.depth == kIffChunkStackDepth) {
      recordError(IFF_ERROR_STACK);
      return false;
    }
    IFF_CHUNK chunk = iffBeginChunk(reader.file);
    if (reader.failed()) {
      recordError(IFF_ERROR_READ);
      return false;
    }
    // The chunk found stays open with the file just behind its header, so the caller can read its
    // content or search its children, and ends it when it wants to go on at the same level.
    if (wanted(chunk)) return true;
    iffEndChunk(reader.file);
  }
}

// The fields are read strictly in file order, 24 bytes in all; the values not kept must still be
// read to reach the next one. A longer header does no harm, since the caller's iffEndChunk skips
// the rest.
Header readHeader(FILE* file) {
  Header header;
  header.width = iffGet32(file);
  header.height = iffGet32(file);
  iffGet16(file);  // pixel aspect numerator
  iffGet16(file);  // pixel aspect denominator
  header.flags = iffGet32(file);
  iffGet16(file);  // bytes per channel: channels are read as 8-bit
  header.tiles = iffGet16(file);
  header.compression = iffGet32(file);
  return header;
}

uint32_t channelsOf(uint32_t flags) {
  return ((flags & kFlagRgb) ? 3u : 0u) + ((flags & kFlagAlpha) ? 1u : 0u);
}

// width x height x channels when it stays within the limit.
bool pictureBytes(uint32_t width, uint32_t height, uint32_t channels, uint64_t* bytes) {
  // A negative setting counts as 0, instead of turning into a huge unsigned limit.
  uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(0, hlvSettingInt(HLV_SETTING_UI_IMAGE_MAX_BYTES)));
  uint64_t area = static_cast<uint64_t>(width) * height;  // at most (2^32 - 1)^2: no wrap
  // Divides the limit instead of multiplying the area, which could wrap. With a limit of 100 and 3
  // channels the quotient is 33: an area of 33 passes with 99 bytes, 34 is refused. Without
  // channels any area passes and needs 0 bytes.
  if (channels != 0 && area > limit / channels) return false;
  *bytes = area * channels;
  return true;
}

IFF_IMAGE* newImage(const Header& header, uint32_t channels, uint64_t bytes) {
  auto* image = static_cast<IFF_IMAGE*>(hlvCalloc(1, sizeof(IFF_IMAGE)));
  if (!image) return nullptr;
  // At least one byte is asked for, so a null pointer here means a failed allocation and not an
  // empty picture.
  image->pixels = static_cast<uint8_t*>(hlvCalloc(1, std::max<uint64_t>(bytes, 1)));
  if (!image->pixels) {
    hlvFree(image);
    return nullptr;
  }
  image->width = header.width;
  image->height = header.height;
  image->channels = channels;
  image->hasAlpha = (header.flags & kFlagAlpha) ? 1 : 0;
  return image;
}

// Both corners belong to the tile, hence the + 1: x1 = 0 and x2 = 63 give a width of 64. The sizes
// are 32-bit because 0 to 65535 gives 65536. They mean something only once inside() has confirmed
// that the corners are in order.
struct TileBounds {
  uint16_t x1, y1, x2, y2;
  uint32_t width() const { return static_cast<uint32_t>(x2) - x1 + 1; }
  uint32_t height() const { return static_cast<uint32_t>(y2) - y1 + 1; }
  bool inside(const IFF_IMAGE& image) const {
    return x1 <= x2 && x2 < image.width && y1 <= y2 && y2 < image.height;
  }
};

void copyTile(IFF_IMAGE& image, const TileBounds& bounds, const uint8_t* tile) {
  // Tile rows are packed without gaps, picture rows are image.width pixels apart. In a picture 100
  // pixels wide with 4 channels, a tile at x1 = 10, y1 = 2 starts at byte 2 x 400 + 40 = 840. Rows
  // keep the file's order, with no flip.
  size_t rowBytes = static_cast<size_t>(bounds.width()) * image.channels;
  size_t imageRow = static_cast<size_t>(image.width) * image.channels;
  for (uint32_t j = 0; j < bounds.height(); ++j)
    std::memcpy(image.pixels + (bounds.y1 + j) * imageRow + static_cast<size_t>(bounds.x1) * image.channels,
                tile + j * rowBytes, rowBytes);
}

// Reads one "RGBA" tile's data (after its bounds) into the picture. The tile
// buffers are the read's own, reused from tile to tile.
void readTile(const Reader& reader, const IFF_CHUNK& chunk, const TileBounds& bounds, IFF_IMAGE& image,
              std::vector<uint8_t>& data, std::vector<uint8_t>& decoded) {
  // Both tests guard the arithmetic below: reversed corners would wrap the width, and a size under
  // 8 would wrap the subtraction.
  if (!bounds.inside(image) || chunk.size < kTileBoundsBytes) return;
  uint64_t dataBytes = chunk.size - kTileBoundsBytes;
  // Inside the picture, so within the picture's own checked size.
  uint64_t tileBytes = static_cast<uint64_t>(bounds.width()) * bounds.height() * image.channels;
  // The chunk's size is only a claim, so the data buffer is never made larger than what the file
  // still holds.
  uint64_t available = std::min(dataBytes, reader.remaining());
  // The size alone decides how a tile is stored; the header's compression field is not consulted.
  // A 64 x 64 tile of 4 channels is 16384 bytes plain: a chunk with at least that much data is
  // copied as it is, one with 9000 bytes is decoded as runs.
  if (dataBytes >= tileBytes) {
    if (available < tileBytes) return;  // the file ends inside the tile: it stays zero
    data.resize(tileBytes);
    if (reader.readExact(data.data(), tileBytes)) copyTile(image, bounds, data.data());
    return;
  }
  data.resize(available);
  if (!reader.readExact(data.data(), available)) return;
  // Bytes left from an earlier tile do not matter, as a successful decode writes the whole buffer.
  decoded.resize(tileBytes);
  if (iffDecompressTile(bounds.width(), bounds.height(), image.channels, data.data(), data.size(),
                        decoded.data()))
    copyTile(image, bounds, decoded.data());
}

bool readTiles(const Reader& reader, const Header& header, IFF_IMAGE& image) {
  std::vector<uint8_t> data, decoded;
  // Only "RGBA" chunks advance the count. Depth chunks do not, but each one moves the file
  // forward, and at the end of the file the tag reads as 0 and stops the loop below.
  for (uint32_t counted = 0; counted < header.tiles;) {
    IFF_CHUNK chunk = iffBeginChunk(reader.file);
    if (chunk.tag != kTagTile && chunk.tag != kTagDepth) {
      // At the end of the file the short read has already recorded error 2, which then stands in
      // place of this code.
      recordError(IFF_ERROR_CHUNK);
      return false;
    }
    if (chunk.tag == kTagTile) {
      TileBounds bounds;
      bounds.x1 = iffGet16(reader.file);
      bounds.y1 = iffGet16(reader.file);
      bounds.x2 = iffGet16(reader.file);
      bounds.y2 = iffGet16(reader.file);
      try {
        readTile(reader, chunk, bounds, image, data, decoded);
      } catch (const std::bad_alloc&) {
        // The picture can still be returned after this, so a recorded code does not by itself mean
        // that the read failed.
        recordError(IFF_ERROR_MEMORY);  // the tile stays zero
      }
      ++counted;
    }
    // Runs for skipped, short and decoded tiles alike; it puts the file at the next chunk however
    // much readTile consumed.
    iffEndChunk(reader.file);
  }
  return true;
}

IFF_IMAGE* readImage(const Reader& reader) {
  // This form stays open for the rest of the read, so that the searches below go through its
  // children.
  IFF_CHUNK form = iffBeginChunk(reader.file);
  if (form.tag != kTagForm || form.formType != kFormImage) {
    recordError(IFF_ERROR_TAG);
    return nullptr;
  }
  if (!findChunk(reader, [](const IFF_CHUNK& c) { return c.tag == kTagHeader; })) return nullptr;
  Header header = readHeader(reader.file);
  // The header must be closed before the next search, or its content would be taken for chunks.
  iffEndChunk(reader.file);
  if (header.compression >= 2) {
    recordError(IFF_ERROR_COMPRESSION);
    return nullptr;
  }
  uint32_t channels = channelsOf(header.flags);
  uint64_t bytes = 0;
  // Checked before the allocation, so a huge size in the header costs no memory.
  if (!pictureBytes(header.width, header.height, channels, &bytes)) {
    recordError(IFF_ERROR_MEMORY);
    return nullptr;
  }
  // From here on the early returns free the picture; release() at the end passes it to the caller.
  ImagePtr image(newImage(header, channels, bytes));
  if (!image) {
    recordError(IFF_ERROR_MEMORY);
    return nullptr;
  }
  // The search only goes forward, so the tile form has to come after the header chunk.
  if (!findChunk(reader, [](const IFF_CHUNK& c) { return c.tag == kTagForm && c.formType == kFormTiles; }))
    return nullptr;
  if (channels != 0 && !readTiles(reader, header, *image)) return nullptr;
  return image.release();
}

// Writes `count` bytes of `value` into every fourth byte of out.
void fillStrided(uint8_t* out, size_t count, uint8_t value) {
  for (size_t i = 0; i < count; ++i) out[i * 4] = value;
}

void copyStrided(uint8_t* out, const uint8_t* in, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i * 4] = in[i];
}

// Decodes one plane into every fourth byte of out; returns the new input position.
size_t decodePlane(const uint8_t* in, size_t length, size_t at, size_t planeBytes, uint8_t* out) {
  size_t filled = 0;
  while (filled < planeBytes && at < length) {
    uint8_t control = in[at++];
    // Control byte 0x85 has bit 7 set and gives 5 + 1 = 6 copies of the next byte; 0x02 gives 3
    // literal bytes.
    size_t run = (control & 0x7Fu) + 1;
    if (run > planeBytes - filled) break;
    if (control & 0x80u) {
      if (at >= length) break;
      fillStrided(out + filled * 4, run, in[at++]);
      filled += run;
    } else {
      // If the input ends inside a literal run, the bytes that are there are kept, and the fill
      // after the loop zeroes the rest.
      size_t copied = std::min(run, length - at);
      copyStrided(out + filled * 4, in + at, copied);
      at += copied;
      filled += copied;
      if (copied < run) break;
    }
  }
  fillStrided(out + filled * 4, planeBytes - filled, 0);
  return at;
}

}  // namespace

uint32_t iffGet32(FILE* file) {
  uint8_t b[4];
  if (!file || std::fread(b, 1, sizeof b, file) != sizeof b) {
    recordError(IFF_ERROR_READ);
    return 0;
  }
  // Widened before shifting, since a first byte of 0x80 or more moved up by 24 would not fit a
  // signed int.
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint16_t iffGet16(FILE* file) {
  uint8_t b[2];
  if (!file || std::fread(b, 1, sizeof b, file) != sizeof b) {
    recordError(IFF_ERROR_READ);
    return 0;
  }
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

IFF_CHUNK iffBeginChunk(FILE* file) {
  if (t_iff.depth == kIffChunkStackDepth) {
    recordError(IFF_ERROR_STACK);
    return t_iff.stack[0];
  }
  IFF_CHUNK chunk{};
  off_t at = file ? ftello(file) : -1;
  // Taken before the tag is read, because iffEndChunk counts the chunk's end from the tag.
  chunk.start = at < 0 ? 0 : static_cast<uint64_t>(at);
  chunk.tag = iffGet32(file);
  chunk.size = iffGet32(file);
  chunk.formType = chunk.tag == kTagForm ? iffGet32(file) : 0;
  // Pushed even after a short read, with zeros for the missing fields, so that each header read
  // can be paired with one iffEndChunk.
  t_iff.stack[t_iff.depth++] = chunk;
  return chunk;
}

void iffEndChunk(FILE* file) {
  if (t_iff.depth == 0) return;
  const IFF_CHUNK& chunk = t_iff.stack[--t_iff.depth];
  // Adding 3 and clearing the low two bits rounds up to a multiple of 4: start 100 and size 10 end
  // at 118, so the seek goes to 120.
  uint64_t end = (chunk.start + 8 + chunk.size + 3) & ~uint64_t{3};
  if (file) hlvFileSeek(file, static_cast<int64_t>(end));
}

bool iffDecompressTile(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* data,
                       size_t length, uint8_t* out) {
  if (channels != 4) {
    recordError(IFF_ERROR_COMPRESSION);
    return false;
  }
  if (!out) return false;
  size_t planeBytes = static_cast<size_t>(width) * height;
  size_t at = 0;
  // Plane p starts at out + p and fills every fourth byte, and each plane continues at the input
  // position where the last one stopped. Null data counts as empty input and gives an all-zero
  // tile.
  for (size_t plane = 0; plane < 4; ++plane)
    at = decodePlane(data, data ? length : 0, at, planeBytes, out + plane);
  return true;
}

IFF_IMAGE* iffReadImage(const char* path) {
  // Clears what an earlier read on this thread may have left; a stale error would otherwise win
  // over a new one.
  t_iff.depth = 0;
  t_iff.error = IFF_ERROR_NONE;
  FilePtr file(path ? hlvFileOpen(path, "rb") : nullptr);
  struct stat info {};
  if (!file || fstat(fileno(file.get()), &info) != 0) {
    recordError(IFF_ERROR_OPEN);
    return nullptr;
  }
  Reader reader{file.get(), static_cast<uint64_t>(std::max<off_t>(info.st_size, 0))};
  IFF_IMAGE* image = readImage(reader);
  // The outer forms are still open even after a success, so the stack is emptied here without
  // seeking, as the file is about to close.
  t_iff.depth = 0;
  return image;
}

int iffGetError() {
  int code = t_iff.error;
  t_iff.error = IFF_ERROR_NONE;
  return code;
}

const char* iffErrorName(int code) {
  // Indexed by the error code, so the order must follow IFF_ERROR; the empty seventh slot keeps
  // the names after it in place.
  static constexpr const char* kNames[] = {
      "no error",           "could not open file", "could not read from file", "unexpected tag",
      "unknown compression method", "unexpected chunk", "chunk stack overflow", "",
      "invalid arguments",  "could not write to file",
  };
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return "";
  return kNames[code];
}

void iffFreeImage(IFF_IMAGE* image) {
  if (!image) return;
  hlvFree(image->pixels);
  hlvFree(image);
}
