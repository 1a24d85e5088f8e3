// Image sequences of one folder (HLV_IMG_LIST), as render output shows them:
// "beauty.0001.exr" ... "beauty.0240.exr" is the sequence with prefix
// "beauty.", frame numbers of width 4 and suffix ".exr".
//
// A file belongs to a sequence when its name before the last "." ends in a run
// of at most 9 digits (the last run of digits there): the text before the run
// is the prefix, the text after it (extension included) the suffix. Names that
// share prefix and suffix form one sequence when their numbers fit one zero
// padding: "img1.png", "img10.png" belong together (width 1), "img01.png"
// and "img001.png" do not. Names without such digits are no frames.
//
// A sequence, once found, stays at its index and at its address until the list
// is destroyed: a rescan adds new sequences at the end and updates the frames
// of existing ones, so pointers kept by another thread stay valid. Frame
// entries likewise live until the list is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_IMG_LIST;

struct HLV_IMG_FRAME {
  const char* path;   // full path of the frame file
  uint32_t frame;     // frame number
  uint64_t size;      // bytes
  uint32_t modTime;   // seconds since 1970
};

struct HLV_IMG_SEQ {
  const char* prefix;   // file name before the frame number
  const char* suffix;   // file name after it, extension included
  unsigned width;       // digits of the frame number (zero padding)
};

// Scans the folder (not its sub-folders). filter: null, or a shell pattern that
// file names must match, letter case ignored ("*.exr"). *count (may be null)
// receives the number of sequences. Null when the path is not a folder.
HLV_IMG_LIST* hlvImageListCreate(const char* folder, const char* filter, size_t* count);
// Scans the list's folder again; returns the number of sequences.
size_t hlvImageListRefresh(HLV_IMG_LIST* list);
void hlvImageListDestroy(HLV_IMG_LIST* list);

const char* hlvImageListFolder(const HLV_IMG_LIST* list);
size_t hlvImageListCount(const HLV_IMG_LIST* list);
// The index-th sequence; null beyond the end.
HLV_IMG_SEQ* hlvImageListGetAt(HLV_IMG_LIST* list, size_t index);

// Frames present at the last scan, in ascending frame order.
size_t hlvImageSeqFrameCount(const HLV_IMG_SEQ* sequence);
const HLV_IMG_FRAME* hlvImageSeqFrameAt(const HLV_IMG_SEQ* sequence, size_t index);
// The frame entry of that number; null when the frame was not present.
const HLV_IMG_FRAME* hlvImageSeqFindFrame(const HLV_IMG_SEQ* sequence, uint32_t frame);
// First and last frame numbers present (false when the sequence has none).
bool hlvImageSeqRange(const HLV_IMG_SEQ* sequence, uint32_t* first, uint32_t* last);
