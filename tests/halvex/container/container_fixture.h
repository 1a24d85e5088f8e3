// Helpers shared by the container tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"

// Wraps container and list handles in unique pointers that release them through their own calls,
// and builds version-5 streams by hand. Bytes collects raw input, makeStream frames it with a
// header and an end marker, and streamOf fetches the real encoder's output to compare with it.
struct ContainerFree {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using ContainerPtr = std::unique_ptr<HLV_CONTAINER, ContainerFree>;

struct ListDestroy {
  void operator()(HLV_LIST* l) const { hlvContainerListDestroy(l); }
};
using ListPtr = std::unique_ptr<HLV_LIST, ListDestroy>;

// Byte vectors written by hand for the decoder.
class Bytes {
 public:
  // Copies the value in the machine's own byte order, which the stream header uses.
  Bytes& host32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    data_.insert(data_.end(), b, b + 4);
    return *this;
  }
  // Most significant byte first: 0x00010000 goes in as 00 01 00 00.
  Bytes& big32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) data_.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
  }
  Bytes& raw(std::initializer_list<uint8_t> bytes) {
    data_.insert(data_.end(), bytes);
    return *this;
  }
  Bytes& append(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t>& data() { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

// A stream of slotCount slots around the given records, with a correct total
// length.
inline std::vector<uint8_t> makeStream(uint32_t slotCount, const std::vector<uint8_t>& records) {
  Bytes b;
  // The total counts the 12-byte header, the records and the 4-byte end marker, so no records give
  // 16.
  b.host32(5).host32(slotCount).host32(static_cast<uint32_t>(12 + records.size() + 4));
  b.append(records).big32(0xFFFFFFFF);
  return b.data();
}

// A refused encoding comes back as an empty vector.
inline std::vector<uint8_t> streamOf(HLV_CONTAINER* c) {
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(c, &length);
  std::vector<uint8_t> bytes;
  if (stream) bytes.assign(stream, stream + length);
  hlvContainerStreamFree(stream);
  return bytes;
}
