/*
 * Checks how numbered image files in a folder are grouped into sequences by prefix, digit width
 * and suffix. Each test writes small files, builds a list from the folder, optionally through a
 * wildcard filter, and reads sequences and frames back by index or by frame number. Refreshing
 * rescans the same folder while pointers obtained earlier stay in use, so the tests compare
 * addresses as well as contents. Lists are released with hlvImageListDestroy once the checks on
 * their sequences are done.
 */
#include "halvex/files/image_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

// "prefix|width|suffix|first-last|count" per sequence, in list order.
std::vector<std::string> describe(HLV_IMG_LIST* list) {
  std::vector<std::string> out;
  // The loop ends at the null returned for the first index past the end, so no count is needed.
  for (size_t i = 0; HLV_IMG_SEQ* seq = hlvImageListGetAt(list, i); ++i) {
    uint32_t first = 0, last = 0;
    hlvImageSeqRange(seq, &first, &last);
    out.push_back(std::string(seq->prefix) + "|" + std::to_string(seq->width) + "|" +
                  seq->suffix + "|" + std::to_string(first) + "-" + std::to_string(last) + "|" +
                  std::to_string(hlvImageSeqFrameCount(seq)));
  }
  return out;
}

TEST(ImageList, DetectsSequencesFromFileNames) {
  // The expected order is the list's own: by prefix, then by width. A number may outgrow its
  // padding, so shot_1000 joins 098 and 099 at width 3. The last field counts files present, not
  // the span, hence 1-10 with 3. stamp_2024010112 has ten digits and gives no sequence.
  const struct {
    std::vector<const char*> files;
    std::vector<std::string> sequences;
  } cases[] = {
      {{"beauty.0001.exr", "beauty.0002.exr", "beauty.0010.exr"},
       {"beauty.|4|.exr|1-10|3"}},
      // Padding past its width, and unpadded numbers of any length.
      {{"shot_098.png", "shot_099.png", "shot_1000.png", "img1.tif", "img10.tif", "img100.tif"},
       {"img|1|.tif|1-100|3", "shot_|3|.png|98-1000|3"}},
      // Different padding means different sequences.
      {{"a01.jpg", "a001.jpg", "a1.jpg"}, {"a|1|.jpg|1-1|1", "a|2|.jpg|1-1|1", "a|3|.jpg|1-1|1"}},
      // The last run of digits before the extension; the extension's digits do not count.
      {{"shot2_v3.0042.exr", "shot2_v3.0043.exr", "clip.mp4", "notes.txt", "frame_12_final.tga"},
       {"frame_|1|_final.tga|12-12|1", "shot2_v3.|4|.exr|42-43|2"}},
      // Multi-part suffixes stay whole; too many digits are not a frame number.
      {{"out.0005.exr.tar.gz", "out.0006.exr.enc", "stamp_2024010112.png"},
       {"out.|4|.exr.enc|6-6|1", "out.|4|.exr.tar.gz|5-5|1"}},
      {{"0000.png", "0001.png"}, {"|4|.png|0-1|2"}},
      {{"readme", "no_digits.exr"}, {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const char* name : c.files) ASSERT_TRUE(writeTestFile(dir.file(name), "img"));
    // The odd starting value shows that the count is written even when it is 0, as in the last
    // case.
    size_t count = 99;
    HLV_IMG_LIST* list = hlvImageListCreate(dir.path().c_str(), nullptr, &count);
    // A folder without sequences still gives a list; null is kept for failure.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, c.sequences.size());
    EXPECT_EQ(describe(list), c.sequences) << c.files.front();
    hlvImageListDestroy(list);
  }
}

TEST(ImageList, FramesAreFoundByNumberWithTheirPaths) {
  TempDir dir;
  // The files are created out of order, so the position checks below prove that frames are sorted
  // by number.
  for (const char* name : {"r.0003.exr", "r.0001.exr", "r.0002.exr"})
    ASSERT_TRUE(writeTestFile(dir.file(name), "12345"));
  // This name would form a sequence of its own, so a count of 1 shows the filter at work.
  ASSERT_TRUE(writeTestFile(dir.file("notes_01.txt"), "x"));
  // The filter ignores letter case.
  HLV_IMG_LIST* list = hlvImageListCreate((dir.path() + "\\").c_str(), "*.EXR", nullptr);
  ASSERT_EQ(hlvImageListCount(list), 1u);
  HLV_IMG_SEQ* seq = hlvImageListGetAt(list, 0);
  ASSERT_NE(seq, nullptr);
  EXPECT_STREQ(seq->suffix, ".exr");
  // This lookup takes a frame number, while hlvImageSeqFrameAt takes a zero-based position:
  // position 0 holds frame 1. Both give null when nothing matches.
  const HLV_IMG_FRAME* frame = hlvImageSeqFindFrame(seq, 2);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(std::string(frame->path), dir.file("r.0002.exr"));
  EXPECT_EQ(frame->frame, 2u);
  EXPECT_EQ(frame->size, 5u);
  EXPECT_EQ(hlvImageSeqFindFrame(seq, 4), nullptr);
  EXPECT_EQ(hlvImageSeqFrameAt(seq, 0)->frame, 1u);
  EXPECT_EQ(hlvImageSeqFrameAt(seq, 2)->frame, 3u);
  EXPECT_EQ(hlvImageSeqFrameAt(seq, 3), nullptr);
  EXPECT_EQ(hlvImageListGetAt(list, 1), nullptr);
  // The trailing backslash given at creation is gone from the stored folder.
  EXPECT_EQ(std::string(hlvImageListFolder(list)), dir.path());
  hlvImageListDestroy(list);

  HLV_IMG_LIST* tgaOnly = hlvImageListCreate(dir.path().c_str(), "*.tga", nullptr);
  ASSERT_NE(tgaOnly, nullptr);
  EXPECT_EQ(hlvImageListCount(tgaOnly), 0u);
  hlvImageListDestroy(tgaOnly);
}

TEST(ImageList, RefreshKeepsSequencesAndFramesInPlace) {
  TempDir dir;
  ASSERT_TRUE(writeTestFile(dir.file("b.0010.png"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("b.0011.png"), "x"));
  HLV_IMG_LIST* list = hlvImageListCreate(dir.path().c_str(), nullptr, nullptr);
  HLV_IMG_SEQ* seq = hlvImageListGetAt(list, 0);
  // seq and ten are kept across the refresh below, which must neither move nor free them while
  // their file exists.
  const HLV_IMG_FRAME* ten = hlvImageSeqFindFrame(seq, 10);
  ASSERT_NE(ten, nullptr);

  // More frames arrive, one goes, and another sequence appears.
  ASSERT_TRUE(writeTestFile(dir.file("b.0012.png"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("a.0001.png"), "x"));
  ASSERT_EQ(unlink(dir.file("b.0011.png").c_str()), 0);
  EXPECT_EQ(hlvImageListRefresh(list), 2u);
  // The sequence "a." would sort before "b.", yet it is appended, so indexes in use before a
  // refresh keep their meaning.
  EXPECT_EQ(hlvImageListGetAt(list, 0), seq);
  EXPECT_STREQ(hlvImageListGetAt(list, 1)->prefix, "a.");
  EXPECT_EQ(hlvImageSeqFindFrame(seq, 10), ten);
  EXPECT_STREQ(ten->path, dir.file("b.0010.png").c_str());
  EXPECT_EQ(hlvImageSeqFindFrame(seq, 11), nullptr);
  EXPECT_NE(hlvImageSeqFindFrame(seq, 12), nullptr);
  EXPECT_EQ(hlvImageSeqFrameCount(seq), 2u);

  // Everything gone: the sequence stays, without frames.
  for (const char* name : {"b.0010.png", "b.0012.png", "a.0001.png"})
    ASSERT_EQ(unlink(dir.file(name).c_str()), 0);
  // Sequences that lost all their frames still count, and the older pointer to them stays usable.
  EXPECT_EQ(hlvImageListRefresh(list), 2u);
  EXPECT_EQ(hlvImageSeqFrameCount(seq), 0u);
  // Without frames there is no range, so the call returns false; null outputs are accepted.
  EXPECT_FALSE(hlvImageSeqRange(seq, nullptr, nullptr));
  hlvImageListDestroy(list);
}

TEST(ImageList, NullAndMissing) {
  TempDir dir;
  size_t count = 5;
  EXPECT_EQ(hlvImageListCreate(dir.file("missing").c_str(), nullptr, &count), nullptr);
  // A failed creation overwrites the 5 with 0.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(hlvImageListCreate(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(hlvImageListRefresh(nullptr), 0u);
  EXPECT_EQ(hlvImageListGetAt(nullptr, 0), nullptr);
  EXPECT_EQ(hlvImageListCount(nullptr), 0u);
  EXPECT_EQ(hlvImageSeqFindFrame(nullptr, 1), nullptr);
  EXPECT_EQ(hlvImageSeqFrameCount(nullptr), 0u);
  hlvImageListDestroy(nullptr);
}

}  // namespace
