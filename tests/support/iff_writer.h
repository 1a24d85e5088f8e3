// Writes Maya IFF files for the image tests and benchmarks: chunks, forms,
// the header, plain and run-length tiles, and whole pictures cut into tiles.
// The client only reads IFF; this writer is test code.
//
// Pixels are given in the file's byte order (A, B, G, R for 4 channels,
// B, G, R for 3) with y counted from the bottom row, as the file stores them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace iffw {

inline void put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

inline void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

inline void pad4(std::string& out) {
  while (out.size() % 4) out += '\0';
}

// tag, size, data, padding to 4. `size` overrides the size field (a lie).
inline std::string chunk(const std::string& tag, const std::string& data, int64_t size = -1) {
  std::string out = tag.substr(0, 4);
  put32(out, size < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(size));
  out += data;
  pad4(out);
  return out;
}

// "FOR4", size (form type and inner chunks), form type, inner chunks.
inline std::string form(const std::string& type, const std::string& inner) {
  return chunk("FOR4", type.substr(0, 4) + inner);
}

constexpr uint32_t kRgb = 0x1;
constexpr uint32_t kAlpha = 0x2;

inline std::string header(uint32_t width, uint32_t height, uint32_t flags, uint16_t tiles,
                          uint32_t compression) {
  std::string data;
  put32(data, width);
  put32(data, height);
  put16(data, 1);  // pixel aspect
  put16(data, 1);
  put32(data, flags);
  put16(data, 1);  // bytes per channel
  put16(data, tiles);
  put32(data, compression);
  return chunk("TBHD", data);
}

inline std::string bounds(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  std::string out;
  put16(out, x1);
  put16(out, y1);
  put16(out, x2);
  put16(out, y2);
  return out;
}

inline std::string tile(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const std::string& data,
                        int64_t size = -1) {
  return chunk("RGBA", bounds(x1, y1, x2, y2) + data, size);
}

// One plane as runs: repeats of 3 or more equal bytes, literals between.
inline std::string runLengthPlane(const std::vector<uint8_t>& plane) {
  std::string out;
  size_t i = 0;
  while (i < plane.size()) {
    size_t run = 1;
    while (i + run < plane.size() && run < 128 && plane[i + run] == plane[i]) ++run;
    if (run >= 3) {
      out += static_cast<char>(0x80 | (run - 1));
      out += static_cast<char>(plane[i]);
      i += run;
      continue;
    }
    size_t start = i;
    size_t literal = 0;
    while (i < plane.size() && literal < 128) {
      if (i + 2 < plane.size() && plane[i] == plane[i + 1] && plane[i] == plane[i + 2]) break;
      ++i;
      ++literal;
    }
    out += static_cast<char>(literal - 1);
    out.append(reinterpret_cast<const char*>(plane.data() + start), literal);
  }
  return out;
}

// A tile's interleaved pixels (w x h x 4 bytes) as four run-length planes.
inline std::string runLengthTile(const std::string& pixels, size_t pixelCount) {
  std::string out;
  for (size_t p = 0; p < 4; ++p) {
    std::vector<uint8_t> plane(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) plane[i] = static_cast<uint8_t>(pixels[i * 4 + p]);
    out += runLengthPlane(plane);
  }
  return out;
}

using PixelFn = std::function<std::array<uint8_t, 4>(uint32_t x, uint32_t y)>;

// A whole file: the picture cut into tiles of tileSize x tileSize, plain or
// run-length (with 3 channels the run-length data is made from the 3 bytes
// and a zero, which the reader cannot decode).
inline std::string picture(uint32_t width, uint32_t height, uint32_t channels, uint32_t tileSize,
                           bool runLength, const PixelFn& pixel) {
  std::string tiles;
  uint16_t count = 0;
  for (uint32_t y1 = 0; y1 < height; y1 += tileSize) {
    for (uint32_t x1 = 0; x1 < width; x1 += tileSize) {
      uint32_t x2 = std::min(width, x1 + tileSize) - 1;
      uint32_t y2 = std::min(height, y1 + tileSize) - 1;
      std::string plain, padded;
      for (uint32_t y = y1; y <= y2; ++y)
        for (uint32_t x = x1; x <= x2; ++x) {
          std::array<uint8_t, 4> p = pixel(x, y);
          for (uint32_t c = 0; c < 4; ++c) {
            if (c < channels) plain += static_cast<char>(p[c]);
            padded += static_cast<char>(c < channels ? p[c] : 0);
          }
        }
      size_t n = static_cast<size_t>(x2 - x1 + 1) * (y2 - y1 + 1);
      // A tile is run-length only when that is shorter: the reader tells
      // the two apart by the size alone.
      std::string runs = runLength ? runLengthTile(padded, n) : std::string();
      tiles += tile(static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), static_cast<uint16_t>(x2),
                    static_cast<uint16_t>(y2), runLength && runs.size() < plain.size() ? runs : plain);
      ++count;
    }
  }
  uint32_t flags = (channels >= 3 ? kRgb : 0) | (channels == 4 || channels == 1 ? kAlpha : 0);
  return form("CIMG", header(width, height, flags, count, runLength ? 1 : 0) + form("TBMP", tiles));
}

}  // namespace iffw
