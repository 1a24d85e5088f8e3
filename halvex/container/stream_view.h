// A container's stream with one large binary object left where it lies:
// read, a bulk reply's data is written out from the message that brought it;
// written, a bulk message's data goes out from where it was read. Neither is
// copied into a container first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "halvex/container/container.h"

// The bytes of the object left in the stream; null and 0 when the stream has
// it unset or lacks it.
struct HLV_STREAM_LEFT {
  const void* bytes = nullptr;
  size_t length = 0;
};

// A new anonymous container decoded from a version-5 stream of at most length
// bytes, as hlvContainerFromStreamBuf decodes it, but for the binary object
// oid: the container declares it unset, and *left points at its bytes inside
// the stream (valid while the stream's bytes are). Null (logged) when the
// bytes are not a valid stream; null for an oid that is not binary.
HLV_CONTAINER* hlvContainerFromStreamLeaving(const void* stream, size_t length, HLV_CONTAINER_OID oid,
                                            HLV_STREAM_LEFT* left);

// The stream around a binary object whose bytes lie elsewhere.
struct HLV_STREAM_AROUND {
  std::vector<uint8_t> before;  // up to where the object's bytes go
  std::vector<uint8_t> after;   // what follows them
};

// The version-5 stream of the container as hlvContainerStreamCreate writes
// it, but with the binary object oid set to `length` bytes that stay out of
// it: before, those bytes and after, in turn, are the whole stream. The
// container's own value of oid is not used; a length of 0 leaves the object
// unset, as hlvContainerBinarySet does. False (logged) when oid is not a
// declared binary object of the container or the stream would be too long.
bool hlvContainerStreamAround(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, size_t length,
                              HLV_STREAM_AROUND* around);
