// Reader of the Maya IFF image format: one "FOR4" form of type "CIMG" that
// holds a "TBHD" header chunk and a "FOR4" form of type "TBMP" with the
// picture in tiles ("RGBA" chunks, plain or run-length; "ZBUF" chunks are
// skipped). All numbers in the file are big-endian.
//
// Frames come from render nodes and downloads, so every size in a file is
// treated as a claim: image, tile and chunk sizes are computed in 64 bits, a
// picture whose pixel buffer would pass the "ui.image_max_bytes" setting is
// refused as out of memory (error 7), tile data is read only as far as its
// chunk and the file reach, and a chunk's end is computed in 64 bits so that
// a size near 2^32 cannot send the reader back to an earlier offset.
//
// Errors: each thread records its own error code (the first one of a read
// wins) and has its own chunk stack, so loader threads reading at once never
// see each other's state. A read clears its thread's code when it starts;
// iffGetError reads and clears it.
//
// Pure C++, no Qt: uiLoadIffImage (image_loading.h) turns the record into a
// QImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The picture of an IFF file. channels is the number of bytes per pixel: 3
// when the header's RGB bit is set, plus 1 for its alpha bit (0, 1, 3 or 4).
// pixels holds width x height x channels bytes in the file's own order (A, B,
// G, R or B, G, R), row r at r x width x channels; row 0 is the bottom row of
// the picture. Areas no tile covered are zero. Released with iffFreeImage.
struct IFF_IMAGE {
  uint32_t width;
  uint32_t height;
  uint32_t channels;
  uint32_t hasAlpha;
  uint8_t* pixels;
};

enum IFF_ERROR {
  IFF_ERROR_NONE = 0,
  IFF_ERROR_OPEN = 1,         // "could not open file"
  IFF_ERROR_READ = 2,         // "could not read from file" (also end of file)
  IFF_ERROR_TAG = 3,          // "unexpected tag": not a "CIMG" form
  IFF_ERROR_COMPRESSION = 4,  // "unknown compression method"
  IFF_ERROR_CHUNK = 5,        // "unexpected chunk" among the tiles
  IFF_ERROR_STACK = 6,        // "chunk stack overflow"
  IFF_ERROR_MEMORY = 7,       // out of memory, or a picture past the size limit (no name)
  IFF_ERROR_ARGUMENTS = 8,    // "invalid arguments" (never raised by the reader)
  IFF_ERROR_WRITE = 9,        // "could not write to file" (never raised by the reader)
};

// Reads the file at the UTF-8 path; null on failure, with the thread's error
// recorded. A tile outside the picture, a tile whose data falls short of its
// chunk or the file, and a run-length tile that cannot be decoded are
// counted and leave their area zero; that is not a failure.
IFF_IMAGE* iffReadImage(const char* path);
// The calling thread's recorded error, which is cleared.
int iffGetError();
// The name of an error code; "" for 7 and for unknown codes.
const char* iffErrorName(int code);
// Frees the record and its pixels; null is ignored.
void iffFreeImage(IFF_IMAGE* image);

// --- chunk primitives (the calling thread's chunk stack) -------------------------

constexpr uint32_t kIffChunkStackDepth = 40;

struct IFF_CHUNK {
  uint32_t tag;       // four ASCII bytes, big-endian ('F' 'O' 'R' '4' = 0x464F5234)
  uint64_t start;     // file offset of the tag
  uint64_t size;      // bytes after the size field
  uint32_t formType;  // for "FOR4" forms, 0 otherwise
};

// Big-endian reads; a short read records error 2 and gives 0.
uint32_t iffGet32(FILE* file);
uint16_t iffGet16(FILE* file);
// Reads a chunk header at the current offset and pushes it. With 40 chunks
// open, records error 6 and returns the outermost entry without reading.
IFF_CHUNK iffBeginChunk(FILE* file);
// Seeks to the end of the innermost open chunk (start + 8 + size, rounded up
// to a multiple of 4; the form type of a "FOR4" form lies inside its size)
// and pops it. Nothing happens when no chunk is open.
void iffEndChunk(FILE* file);
// Decodes one run-length tile of width x height pixels: four planes of
// width x height bytes one after the other, each as runs (control byte c,
// n = (c & 0x7F) + 1; bit 7 set: the next byte n times, else the next n
// bytes). A plane ends when it is full, when a run would overflow it (its
// control byte is used up) or when the input ends; the next plane goes on
// from there. Writes every one of the width x height x 4 bytes of out,
// interleaved (plane 0, 1, 2, 3 of each pixel), zero where nothing was
// decoded. Only 4-channel tiles can be decoded: any other count records
// error 4 and returns false.
bool iffDecompressTile(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* data,
                       size_t length, uint8_t* out);
