// The chunked compressed file format (see compress.h), streamed in 1 MiB
// blocks so that memory stays small for any file size. A record's length is
// known only once its piece is compressed, so it is written as a placeholder
// and filled in afterwards.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/kit/chilkat/compress.h"
#include "halvex/kit/chilkat/output_file.h"

namespace {

constexpr uint32_t kVersion = 1;
constexpr uint32_t kMarker = 0xA5A5A5A5u;
// Exactly 50 blocks of kBlock, so a full piece ends on a block boundary.
constexpr uint64_t kPieceSize = 0x3200000;  // 50 MiB of input per record
constexpr size_t kBlock = 1 << 20;

struct FileClose {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileClose>;

bool writeWord(FILE* file, uint32_t value) {
  // Built by shifts, low byte first, so the file is the same whatever the byte order of the
  // machine.
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return fwrite(bytes, 1, 4, file) == 4;
}

// 1 with the word read, 0 at a clean end of file, -1 for a partial word.
int readWord(FILE* file, uint32_t* value) {
  uint8_t bytes[4];
  size_t got = fread(bytes, 1, 4, file);
  // Zero bytes without the end-of-file flag is a read error and falls through to -1.
  if (got == 0 && feof(file)) return 0;
  if (got != 4) return -1;
  *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return 1;
}

// Owns one deflate stream, so that the early returns in compressPiece release zlib's memory too.
// deflateEnd runs only if the initialisation succeeded.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  bool ok() const { return ok_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// Runs the bytes through the deflater and appends what comes out.
bool feed(z_stream* stream, uint8_t* bytes, size_t length, bool finish, std::vector<uint8_t>& out,
          FILE* target, uint64_t* written, int* rc) {
  stream->next_in = bytes;
  stream->avail_in = static_cast<uInt>(length);
  // A completely filled buffer means that zlib may hold more output, so the loop goes on until a
  // call leaves room. By then the input is used up as well, and the caller may refill its buffer.
  do {
    stream->next_out = out.data();
    stream->avail_out = static_cast<uInt>(out.size());
    *rc = deflate(stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (*rc == Z_STREAM_ERROR) return false;
    size_t produced = out.size() - stream->avail_out;
    if (fwrite(out.data(), 1, produced, target) != produced) return false;
    *written += produced;
  } while (stream->avail_out == 0);
  return true;
}

// Compresses up to one piece of the source into a record; false on error.
// *more is cleared once the source has reached its end.
bool compressPiece(FILE* source, FILE* target, std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                   bool* more) {
  size_t want = kBlock;
  size_t got = fread(in.data(), 1, want, source);
  // Reached for an empty source, and for one whose length is an exact multiple of kPieceSize: the
  // piece before it ended by size and left *more set. No record is written then.
  if (got == 0) {
    *more = false;
    return !ferror(source);
  }
  Deflater deflater;
  if (!deflater.ok()) return false;
  // The length word follows the 4-byte marker; for the first record, behind the version word, that
  // is offset 8. A failed ftell returns -1, which gives 3 and is caught by the test below.
  long lengthAt = ftell(target) + 4;
  if (lengthAt < 4 || !writeWord(target, kMarker) || !writeWord(target, 0)) return false;
  uint64_t pieceRead = 0, written = 0;
  int rc = Z_OK;
  for (;;) {
    pieceRead += got;
    bool sourceEnd = got < want;
    // A piece ends with the source or at its full size: 120 MiB of input become records of 50, 50
    // and 20 MiB.
    bool last = sourceEnd || pieceRead == kPieceSize;
    if (!feed(deflater.get(), in.data(), got, last, out, target, &written, &rc)) return false;
    if (last) {
      *more = !sourceEnd;
      break;
    }
    // Limits the read to what the piece can still take. The equality test on pieceRead relies on
    // this, as a read past kPieceSize would step over it.
    want = static_cast<size_t>(std::min<uint64_t>(kBlock, kPieceSize - pieceRead));
    got = fread(in.data(), 1, want, source);
    if (ferror(source)) return false;
  }
  // Z_STREAM_END confirms that zlib wrote out the whole stream; the length must also fit the
  // 32-bit word of the record.
  if (rc != Z_STREAM_END || written > UINT32_MAX) return false;
  // The end is remembered because filling in the length moves the file position, and the next
  // record has to start behind this one.
  long end = ftell(target);
  return fseek(target, lengthAt, SEEK_SET) == 0 && writeWord(target, static_cast<uint32_t>(written)) &&
         fseek(target, end, SEEK_SET) == 0;
}

// Inflates one record of the given length into the target; false for a bad
// or truncated record or one that inflates beyond a piece.
bool decompressRecord(FILE* source, FILE* target, uint32_t length, std::vector<uint8_t>& in,
                      std::vector<uint8_t>& out, uint64_t* budget, bool* over) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  // Runs inflateEnd on each of the returns below.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  uint64_t left = length;
  uint64_t produced = 0;
  int rc = Z_OK;
  // Also stops when the stream ends before the record does; the check after the loop then refuses
  // the record because of the bytes left.
  while (left > 0 && rc != Z_STREAM_END) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, left));
    if (fread(in.data(), 1, want, source) != want) return false;
    left -= want;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(want);
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&stream, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, as when the previous call filled the
      // output exactly and nothing is pending.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
      size_t made = out.size() - stream.avail_out;
      produced += made;
      *over = made > *budget;
      // Tested before the subtraction, which would wrap around, and before the write, so the block
      // that crosses a bound is not written. With 10 bytes of budget left and 12 made, over is set
      // and the record fails.
      if (produced > kPieceSize || *over) return false;
      *budget -= made;
      if (fwrite(out.data(), 1, made, target) != made) return false;
    } while (stream.avail_out == 0 && rc != Z_STREAM_END);
  }
  // The stream must end exactly where the record does.
  return rc == Z_STREAM_END && left == 0 && stream.avail_in == 0;
}

File openSource(const char* path) {
  File source(path ? fopen(path, "rb") : nullptr);
  if (!source) hlvLogError("compress: cannot open '%s': %s\n", path ? path : "(null)", strerror(errno));
  return source;
}

}  // namespace

int hlvChilkatFileCompress(const char* sourcePath, const char* targetPath) {
  if (!targetPath) return 0;
  File source = openSource(sourcePath);
  if (!source) return 0;
  _HlvOutputFile output(targetPath);
  FILE* target = output.file();
  if (!target || !writeWord(target, kVersion)) return 0;
  std::vector<uint8_t> in(kBlock), out(kBlock);
  for (bool more = true; more;) {
    if (!compressPiece(source.get(), target, in, out, &more)) {
      hlvLogError("compress: cannot compress '%s' into '%s'\n", sourcePath, targetPath);
      return 0;
    }
  }
  return output.commit() ? 1 : 0;
}

int hlvChilkatFileDecompress(const char* sourcePath, const char* targetPath) {
  return hlvChilkatFileDecompressLimited(sourcePath, targetPath, UINT64_MAX);
}

int hlvChilkatFileDecompressLimited(const char* sourcePath, const char* targetPath, uint64_t maxBytes) {
  if (!targetPath) return 0;
  uint64_t budget = maxBytes;
  bool over = false;
  File source = openSource(sourcePath);
  if (!source) return 0;
  uint32_t version = 0;
  // When the file is too short for a version word, version keeps its 0 and the message shows that.
  if (readWord(source.get(), &version) != 1 || version != kVersion) {
    hlvLogError("compress: '%s' is not a compressed file (version %u)\n", sourcePath, version);
    return 0;
  }
  _HlvOutputFile output(targetPath);
  FILE* target = output.file();
  if (!target) return 0;
  std::vector<uint8_t> in(kBlock), out(kBlock);
  // The budget carries over from record to record, so maxBytes bounds the whole output. The record
  // number serves the log alone and counts from 0.
  for (int record = 0;; ++record) {
    uint32_t marker = 0, length = 0;
    int rc = readWord(source.get(), &marker);
    // The file may end only here, between records; an end inside the marker, the length or the
    // data counts as damage.
    if (rc == 0) break;
    if (rc < 0 || marker != kMarker || readWord(source.get(), &length) != 1 ||
        !decompressRecord(source.get(), target, length, in, out, &budget, &over)) {
      if (over)
        hlvLogError("compress: '%s' unpacks to more than %llu bytes: refused\n", sourcePath,
                    static_cast<unsigned long long>(maxBytes));
      else
        hlvLogError("compress: record %d of '%s' is damaged\n", record, sourcePath);
      return 0;
    }
  }
  return output.commit() ? 1 : 0;
}
