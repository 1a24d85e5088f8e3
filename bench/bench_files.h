// Input files for the benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Writes `size` bytes of seeded pseudo-random data (incompressible, the same
// for the same seed) in 1 MiB blocks; false on any write error.
inline bool benchWriteRandomFile(const std::string& path, uint64_t size, uint64_t seed) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::vector<unsigned char> block(1 << 20);
  std::mt19937_64 generator(seed);
  for (uint64_t written = 0; written < size; written += block.size()) {
    for (size_t i = 0; i < block.size(); i += 8) {
      uint64_t value = generator();
      std::memcpy(&block[i], &value, 8);
    }
    size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), size - written));
    if (std::fwrite(block.data(), 1, count, file) != count) {
      std::fclose(file);
      return false;
    }
  }
  return std::fclose(file) == 0;
}
