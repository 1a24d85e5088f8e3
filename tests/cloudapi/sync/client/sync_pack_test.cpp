// Folder-sync uploads with pack files: the farm offers packing at INIT and
// reads every pack it receives; a small pack limit shows the split.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cloudapi/sync/client/sync_run.h"
#include "tests/cloudapi/sync/client/sync_farm_fixture.h"

namespace {

class SyncPackTest : public SyncFarmTest {
 protected:
  void offerPacking(uint32_t packSizeMiB, bool compression, uint32_t threadPercent) {
    TestFarmSyncInit init;
    init.flags = 0x20 | (compression ? 0x40 : 0);
    init.packSizeMiB = packSizeMiB;
    init.threadPercent = threadPercent;
    sync_->setInit(init);
  }

  // An upload record whose sync list names the files, all to the server root.
  hlvContainerPtr listRecord(const std::vector<std::string>& paths) {
    std::u16string list;
    for (const std::string& path : paths) list += std::u16string(path.begin(), path.end()) + u",/\n";
    return record(project_, 0, list);
  }

  std::string onServer(const std::string& relative) { return readTestFile(serverFolder_.path() + "/jobs/J1/" + relative); }

  size_t packsLeftInTemp() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
      if (entry.path().extension() == ".zqcat") ++count;
    return count;
  }

  static std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }
};

TEST_F(SyncPackTest, SmallFilesTravelInPacksThatTheServerReadsWhole) {
  offerPacking(1, true, 100);
  std::vector<std::string> paths;
  std::vector<std::string> packedNames;
  for (int i = 0; i < 30; ++i) {
    std::string name = "small/s" + std::to_string(i) + ".txt";
    paths.push_back(write(name, "small file " + std::to_string(i) + std::string(200, 'z')));
    packedNames.push_back("s" + std::to_string(i) + ".txt");
  }
  std::string noise = randomBytes(3000, 5);
  paths.push_back(write("noise.bin", noise));
  paths.push_back(write("empty.txt", ""));
  std::string limit(1048576, 'L');  // exactly packSizeMiB: sent on its own
  paths.push_back(write("limit.bin", limit));
  hlvContainerPtr r = listRecord(paths);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  TestFarmSync::Seen seen = sync_->seen();
  ASSERT_EQ(seen.packs.size(), 1u);
  const TestFarmSync::Pack& pack = seen.packs[0];
  EXPECT_TRUE(pack.wellFormed);
  EXPECT_EQ(pack.name.size(), std::string("k3x0c9q2ab_00000.zqcat").size()) << pack.name;
  EXPECT_TRUE(pack.name.ends_with("_00000.zqcat")) << pack.name;
  EXPECT_EQ(pack.paths.size(), 32u);
  for (size_t i = 0; i < pack.paths.size(); ++i) {
    // Compressed only where that is shorter.
    bool shorter = pack.stored[i] < pack.sizes[i];
    EXPECT_EQ(pack.flags[i], shorter ? 1u : 0u) << pack.paths[i];
    if (pack.paths[i] == "noise.bin" || pack.paths[i] == "empty.txt") {
      EXPECT_EQ(pack.flags[i], 0u) << pack.paths[i];
    } else if (pack.paths[i].starts_with("s")) {
      EXPECT_EQ(pack.flags[i], 1u) << pack.paths[i];
    }
  }
  EXPECT_EQ(std::count(pack.paths.begin(), pack.paths.end(), "limit.bin"), 0);
  EXPECT_EQ(sync_->count(ZQV_SYNC_OP_UPLOAD_PACK_FILE), 1u);
  EXPECT_EQ(seen.uploaded, std::vector<std::string>{"jobs/J1/limit.bin"});
  for (size_t i = 0; i < packedNames.size(); ++i)
    EXPECT_EQ(onServer(packedNames[i]), "small file " + std::to_string(i) + std::string(200, 'z'));
  EXPECT_EQ(onServer("noise.bin"), noise);
  EXPECT_TRUE(std::filesystem::exists(serverFolder_.path() + "/jobs/J1/empty.txt"));
  EXPECT_EQ(onServer("limit.bin"), limit);
  EXPECT_EQ(packsLeftInTemp(), 0u);
  ASSERT_EQ(seen.completeLogs.size(), 1u);
  for (const char* line : {"numFilesPacked        : 32", "Upload delta            : 0"})
    EXPECT_NE(seen.completeLogs[0].find(line), std::string::npos) << line;
}

// Pieces far smaller than the pack's records: each record is cut across
// pieces, and the client gives back what it sent of its pack as it goes.
TEST_F(SyncPackTest, APackInPiecesSmallerThanItsRecordsArrivesWhole) {
  offerPacking(1, false, 100);
  hlvSettingOverride(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES, "97");
  std::vector<std::string> paths, contents;
  for (int i = 0; i < 12; ++i) {
    contents.push_back(randomBytes(i % 3 == 0 ? 5000 : 300 + i, 20 + i));
    paths.push_back(write("f" + std::to_string(i) + ".bin", contents.back()));
  }
  hlvContainerPtr r = listRecord(paths);

  zqvCloudUdmSyncUpload(r.get());
  hlvSettingOverride(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES, nullptr);

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  TestFarmSync::Seen seen = sync_->seen();
  ASSERT_EQ(seen.packs.size(), 1u);
  EXPECT_TRUE(seen.packs[0].wellFormed);
  EXPECT_EQ(seen.packs[0].paths.size(), paths.size());
  uint64_t packed = 0;
  for (uint64_t stored : seen.packs[0].stored) packed += stored;
  EXPECT_GT(seen.pieces, packed / 97) << "records span pieces";
  for (size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(onServer("f" + std::to_string(i) + ".bin"), contents[i]) << i;
  for (const std::string& bytes : contents) EXPECT_TRUE(sync_->hasHash(sha1Of(bytes)));
  EXPECT_EQ(packsLeftInTemp(), 0u);
}

TEST_F(SyncPackTest, PackLimitSplitsOnlyWhenTheStoredSizesPassIt) {
  hlvSettingOverride(HLV_SETTING_SYNC_CLIENT_PACK_LIMIT_BYTES, "100");
  struct Case {
    std::vector<size_t> sizes;
    uint32_t packSizeMiB;
    std::vector<size_t> entriesPerPack;  // in pack-number order
  } cases[] = {
      {{60, 40}, 1, {2}},     // exactly the limit: one pack
      {{60, 41}, 1, {1, 1}},  // one byte more: the next pack
      {{30, 30, 30}, 1, {3}},
      {{60, 41}, 0, {}},      // every file too large: no pack at all
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++run);
    offerPacking(c.packSizeMiB, false, 0);
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      std::string bytes = randomBytes(c.sizes[i], static_cast<unsigned>(run * 10 + i));
      paths.push_back(write("run" + std::to_string(run) + "/f" + std::to_string(i), bytes));
    }
    size_t packsBefore = sync_->seen().packs.size();
    hlvContainerPtr r = listRecord(paths);

    zqvCloudUdmSyncUpload(r.get());

    EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
    std::vector<TestFarmSync::Pack> packs = sync_->seen().packs;
    packs.erase(packs.begin(), packs.begin() + static_cast<long>(packsBefore));
    std::sort(packs.begin(), packs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(packs.size(), c.entriesPerPack.size());
    for (size_t p = 0; p < packs.size(); ++p) {
      EXPECT_TRUE(packs[p].wellFormed);
      EXPECT_TRUE(packs[p].name.ends_with("_0000" + std::to_string(p) + ".zqcat")) << packs[p].name;
      EXPECT_EQ(packs[p].paths.size(), c.entriesPerPack[p]);
      for (uint32_t flags : packs[p].flags) EXPECT_EQ(flags, 0u);  // compression off
      for (size_t i = 0; i < packs[p].stored.size(); ++i) EXPECT_EQ(packs[p].stored[i], packs[p].sizes[i]);
    }
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(onServer("f" + std::to_string(i)), readTestFile(paths[i]));
    EXPECT_EQ(packsLeftInTemp(), 0u);
  }
}

TEST_F(SyncPackTest, NoPackingWhenTheTemporaryVolumeCannotBeMeasured) {
  offerPacking(1, true, 100);
  zqvCloudUdmClientSetTempPath((temp_.path() + "/missing").c_str());
  std::vector<std::string> paths = {write("a.txt", "aaaa"), write("b.txt", "bbbb")};
  hlvContainerPtr r = listRecord(paths);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_TRUE(sync_->seen().packs.empty());
  EXPECT_EQ(onServer("a.txt"), "aaaa");
  EXPECT_EQ(onServer("b.txt"), "bbbb");
}

}  // namespace
