// Frame arithmetic of render jobs.
#pragma once

#include <cstdint>

class CStore;

// (max(end, start) - start) / step + 1, a step of 0 counting as 1.
uint32_t hlvFrameCount(uint32_t start, uint32_t end, uint32_t step);
// hlvFrameCount divided by the frames per slice (0 counting as 1).
uint32_t hlvSliceCount(uint32_t start, uint32_t end, uint32_t step, uint32_t framesPerSlice);
// A copy of the comma-separated frame list, owned by the store, in which each
// item holding a range A-B with A < B and B - A >= pieceSize becomes the
// pieces "A-(A+N),(A+N+1)-(A+2N+1),...,-B," (N = pieceSize); ",," is then
// reduced to ",". Other items stay as they are. Null for a null list or store.
const char* hlvFrameRangeSplit(const char* frames, uint32_t pieceSize, CStore* store);
