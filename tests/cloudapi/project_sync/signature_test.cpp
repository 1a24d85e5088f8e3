// Folder lists, signatures, differences and upload lists on real folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/project_sync/signature.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/container/pack.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/requests.h"
#include "tests/cloudapi/project_sync/sync_env.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

struct Freed {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using Owned = std::unique_ptr<HLV_CONTAINER, Freed>;

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(c, oid);
  return value ? value : "";
}

std::string sha1(const std::string& bytes) {
  CStore store;
  return hlvSha1Hex(bytes.data(), bytes.size(), &store);
}

class SyncSignature : public ::testing::Test {
 protected:
  std::string path(const std::string& name) { return dir_.file(name); }
  TempDir dir_;
};

}  // namespace

TEST_F(SyncSignature, ListsHashEveryFileAndSignTheSortedHashes) {
  std::string project = path("proj");
  writeSyncFile(project + "/b.ma", "scene", 1700000000);
  writeSyncFile(project + "/tex/A.png", "texture!", 1700000100);
  writeSyncFile(project + "/tex/Thumbs.db", "thumbnails", 1700000200);
  Owned list(zqvCloudSyncFileList((project + "//").c_str(), nullptr));
  ASSERT_TRUE(list);
  EXPECT_EQ(project, text(list.get(), SYNC_FILE_LIST_PATH)) << "trailing separators go";
  EXPECT_EQ(13u, hlvContainerGetUint64(list.get(), SYNC_FILE_LIST_TOTAL)) << "Thumbs.db is left out";
  EXPECT_EQ((std::vector<std::string>{"b.ma|1", "tex\\A.png|1"}), entryNames(list.get()));

  std::string first = sha1("b.ma 5 1700000000"), second = sha1("tex\\A.png 8 1700000100");
  HLV_LIST* table = hlvContainerBinaryTableGet(list.get(), SYNC_FILE_LIST_ENTRIES);
  CHlvContainerList entries(table, true);
  hlvContainerListDestroy(table);
  EXPECT_EQ(first, text(entries[0], SYNC_FILE_HASH));
  EXPECT_EQ("png", text(entries[1], SYNC_FILE_EXTENSION));
  std::string sorted = first < second ? first + second : second + first;
  EXPECT_EQ(sha1(sorted), text(list.get(), SYNC_FILE_LIST_SIGNATURE));

  Owned again(zqvCloudSyncFileList(project.c_str(), nullptr));
  EXPECT_EQ(text(list.get(), SYNC_FILE_LIST_SIGNATURE), text(again.get(), SYNC_FILE_LIST_SIGNATURE));
  EXPECT_EQ(entryNames(list.get()), entryNames(again.get()));

  // A touch: same bytes, new time.
  writeSyncFile(project + "/b.ma", "scene", 1700000001);
  Owned touched(zqvCloudSyncFileList(project.c_str(), nullptr));
  EXPECT_NE(text(list.get(), SYNC_FILE_LIST_SIGNATURE), text(touched.get(), SYNC_FILE_LIST_SIGNATURE));
}

TEST_F(SyncSignature, NoListForAMissingFolderOrOneWithoutFiles) {
  writeSyncFile(path("thumbs/Thumbs.db"), "x");
  fs::create_directories(path("thumbs/empty"));
  EXPECT_FALSE(zqvCloudSyncFileList(path("thumbs").c_str(), nullptr));
  EXPECT_FALSE(zqvCloudSyncFileList(path("missing").c_str(), nullptr));
  EXPECT_FALSE(zqvCloudSyncFileList(nullptr, nullptr));
}

// The sub-folder must lie within the folder component by component.
TEST_F(SyncSignature, SubFoldersAreCheckedByComponents) {
  std::string project = path("proj");
  writeSyncFile(project + "/shots/s1/a.exr", "a");
  writeSyncFile(path("projX/b.exr"), "b");
  writeSyncFile(path("other/proj/shots/c.exr"), "c");
  struct Case {
    std::string sub;
    std::vector<std::string> names;  // empty: no list
  };
  const Case cases[] = {
      {project + "/shots/", {"shots\\s1\\a.exr|1"}},
      {project + "/shots/s1", {"shots\\s1\\a.exr|1"}},
      {project, {"shots\\s1\\a.exr|1"}},
      {path("projX"), {}},
      {path("other/proj/shots"), {}},
      {project + "/../projX", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    Owned list(zqvCloudSyncFileList(project.c_str(), c.sub.c_str()));
    if (c.names.empty()) {
      EXPECT_FALSE(list);
      continue;
    }
    ASSERT_TRUE(list);
    std::vector<std::string> names = entryNames(list.get());
    EXPECT_EQ(c.names.back(), names.back());
  }
  std::string below;
  EXPECT_TRUE(zqvCloudSyncPathWithin("c:\\proj", "C:\\proj\\a\\b", &below));
  EXPECT_EQ("a\\b", below);
  EXPECT_FALSE(zqvCloudSyncPathWithin("C:\\proj", "C:\\projX", &below));
  EXPECT_FALSE(zqvCloudSyncPathWithin("C:\\proj", "D:\\proj", &below));
}

TEST_F(SyncSignature, DifferenceShowsNewRemovedAndModifiedInThatOrder) {
  std::string before = path("before"), now = path("now");
  writeSyncFile(before + "/keep.ma", "k", 1700000000);
  writeSyncFile(before + "/edit.ma", "e", 1700000000);
  writeSyncFile(before + "/gone.ma", "g", 1700000000);
  writeSyncFile(before + "/moved.ma", "m", 1700000000);
  Owned server(zqvCloudSyncFileList(before.c_str(), nullptr));
  ASSERT_TRUE(server);
  // The local folder: one edited, one renamed, one gone; a server entry whose
  // file still exists at the server list's folder is not reported.
  writeSyncFile(now + "/keep.ma", "k", 1700000000);
  writeSyncFile(now + "/EDIT.ma", "e", 1700000009);
  writeSyncFile(now + "/renamed.ma", "m", 1700000000);
  fs::remove(before + "/gone.ma");
  fs::remove(before + "/moved.ma");
  writeSyncFile(now + "/moved.ma.keep", "x", 1700000000);
  Owned local(zqvCloudSyncFileList(now.c_str(), nullptr));
  writeSyncFile(before + "/moved.ma", "m", 1700000000);  // back where the server list says
  Owned diff(zqvCloudSyncDiff(local.get(), server.get()));
  ASSERT_TRUE(diff);
  EXPECT_EQ((std::vector<std::string>{"moved.ma.keep|1", "renamed.ma|1", "gone.ma|4", "EDIT.ma|2"}),
            entryNames(diff.get()));
  EXPECT_EQ(text(local.get(), SYNC_FILE_LIST_SIGNATURE), text(diff.get(), SYNC_FILE_LIST_SIGNATURE));

  EXPECT_FALSE(zqvCloudSyncDiff(local.get(), local.get())) << "nothing differs";
  EXPECT_FALSE(zqvCloudSyncDiff(nullptr, server.get()));
  EXPECT_FALSE(zqvCloudSyncDiff(local.get(), nullptr));

  // The upload list holds the new and modified files, not the removed one.
  CStore store;
  const char* file = zqvCloudSyncWriteUploadList(diff.get(), &store);
  ASSERT_TRUE(file);
  EXPECT_EQ(0u, std::string(file).find(syncTestEnv().tempFolder + "/"));
  HLV_LIST* packs = hlvContainerListCreateFromFile(file);
  std::vector<std::string> names;
  for (HLV_CONTAINER* pack : CHlvContainerList(packs, true)) {
    names.push_back(text(pack, HLV_PACK_NAME) + "|" + std::to_string(hlvContainerGetUint64(pack, HLV_PACK_SIZE)));
    EXPECT_EQ(text(pack, HLV_PACK_NAME), text(pack, HLV_PACK_INNER_NAME));
  }
  hlvContainerListDestroy(packs);
  EXPECT_EQ((std::vector<std::string>{"moved.ma.keep|1", "renamed.ma|1", "EDIT.ma|1"}), names);
  fs::remove(file);

}

TEST_F(SyncSignature, NoUploadListWithoutNewOrModifiedFiles) {
  std::string before = path("before"), now = path("now");
  writeSyncFile(before + "/a.ma", "a", 1700000000);
  writeSyncFile(before + "/b.ma", "b", 1700000000);
  writeSyncFile(now + "/a.ma", "a", 1700000000);
  Owned server(zqvCloudSyncFileList(before.c_str(), nullptr));
  fs::remove(before + "/b.ma");
  Owned local(zqvCloudSyncFileList(now.c_str(), nullptr));
  Owned diff(zqvCloudSyncDiff(local.get(), server.get()));
  ASSERT_TRUE(diff);
  EXPECT_EQ((std::vector<std::string>{"b.ma|4"}), entryNames(diff.get()));
  CStore store;
  EXPECT_EQ(nullptr, zqvCloudSyncWriteUploadList(diff.get(), &store));
}

// Names equal but for letter case are one name: each pairs with its namesake.
TEST_F(SyncSignature, NamesDifferingInLetterCaseAreOneName) {
  std::string before = path("before"), now = path("now");
  writeSyncFile(before + "/a.ma", "a", 1700000000);
  writeSyncFile(before + "/b.ma", "b", 1700000000);
  writeSyncFile(now + "/A.ma", "a", 1700000000);
  writeSyncFile(now + "/a.ma", "a", 1700000000);
  writeSyncFile(now + "/B.MA", "b", 1700000000);
  Owned server(zqvCloudSyncFileList(before.c_str(), nullptr));
  Owned local(zqvCloudSyncFileList(now.c_str(), nullptr));
  Owned diff(zqvCloudSyncDiff(local.get(), server.get()));
  ASSERT_TRUE(diff);
  // The names are hashed as written: only a.ma keeps its hash.
  EXPECT_EQ((std::vector<std::string>{"A.ma|2", "B.MA|2"}), entryNames(diff.get()));
}

// A server list whose entries do not decode lists nothing: every local file
// is new, and nothing is reported removed.
TEST_F(SyncSignature, AServerListThatDoesNotDecodeHoldsNoEntries) {
  std::string now = path("now");
  writeSyncFile(now + "/a.ma", "a", 1700000000);
  writeSyncFile(now + "/b.ma", "bb", 1700000000);
  Owned local(zqvCloudSyncFileList(now.c_str(), nullptr));
  ASSERT_TRUE(local);
  Owned server(tarvelonContainerSyncFileList());
  const uint8_t damaged[] = {0, 0, 0, 1, 0, 0, 0, 40, 5, 0, 0, 0};
  ASSERT_TRUE(hlvContainerBinarySet(server.get(), SYNC_FILE_LIST_ENTRIES, damaged, sizeof damaged));
  Owned diff(zqvCloudSyncDiff(local.get(), server.get()));
  ASSERT_TRUE(diff);
  EXPECT_EQ((std::vector<std::string>{"a.ma|1", "b.ma|1"}), entryNames(diff.get()));
  EXPECT_EQ(3u, hlvContainerGetUint64(diff.get(), SYNC_FILE_LIST_TOTAL));
}
