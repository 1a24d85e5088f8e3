// A container read from its stream with one large binary object left where
// it lies: a bulk reply's data is written out from the message that brought
// it, never copied into a container first.
#pragma once

#include <cstddef>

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
