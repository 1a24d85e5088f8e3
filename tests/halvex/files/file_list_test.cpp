/*
 * Builds a small folder tree with fixed sizes and times and checks that the listing reports
 * exactly that, as a tree, as an array of its nodes and through a callback walk. A table keyed by
 * relative path holds the expected fields, and one shared check compares nodes from the array and
 * the walk with it. The array only points into the tree, so it is used before the tree is
 * destroyed. Further tests cover links, the depth limit and folders with hundreds of files.
 */
#include "halvex/files/file_list.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "halvex/core/settings.h"
#include "tests/support/test_env.h"

namespace {

// The extension is what follows the last dot, so scene.v2.mb splits into scene.v2 and mb. A dot at
// the very start does not count: .hidden has no extension. Folders split the same way, as
// textures.d shows, and report size 0.
struct Expected {
  int isFolder;
  const char* name;
  const char* baseName;
  const char* extension;
  uint64_t size;
  uint32_t modTime;
};

// Relative path (the wire form) to what the listing must report.
const std::map<std::string, Expected> kTree = {
    {"scene.v2.mb", {0, "scene.v2.mb", "scene.v2", "mb", 7, 1500000001}},
    {".hidden", {0, ".hidden", ".hidden", "", 1, 1500000002}},
    {"renders", {1, "renders", "renders", "", 0, 1500000003}},
    {"renders\\beauty.0001.exr", {0, "beauty.0001.exr", "beauty.0001", "exr", 4, 1500000004}},
    {"renders\\passes", {1, "passes", "passes", "", 0, 1500000005}},
    {"renders\\passes\\README", {0, "README", "README", "", 2, 1500000006}},
    {"textures.d", {1, "textures.d", "textures", "d", 0, 1500000007}},
};

class FileListTest : public ::testing::Test {
 public:
  void SetUp() override {
    root = dir.file("project");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    // Folders first, then files, then the times (writing a file touches its folder).
    for (const auto& [rel, e] : kTree) {
      // The map sorts a name ahead of longer names that begin with it, so renders exists by the
      // time renders\passes is made.
      if (e.isFolder) {
        ASSERT_EQ(mkdir(local(rel).c_str(), 0755), 0);
      }
    }
    for (const auto& [rel, e] : kTree) {
      if (!e.isFolder) {
        ASSERT_TRUE(writeTestFile(local(rel), std::string(e.size, 'x')));
      }
    }
    for (const auto& [rel, e] : kTree) {
      struct timespec times[2] = {{e.modTime, 0}, {e.modTime, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, local(rel).c_str(), times, 0), 0);
    }
  }

  std::string local(const std::string& rel) {
    std::string path = root + "/" + rel;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  // Looks the node up by its relative path and compares the rest. Relative paths use backslashes,
  // full paths the local slash. An unknown path ends only this method, and the calling test goes
  // on.
  void expectNode(const HLV_FILE_LIST* node) {
    auto found = kTree.find(node->relPath);
    ASSERT_NE(found, kTree.end()) << node->relPath;
    const Expected& e = found->second;
    EXPECT_EQ(node->isFolder, e.isFolder) << node->relPath;
    EXPECT_EQ(std::string(node->path), local(node->relPath));
    EXPECT_STREQ(node->name, e.name);
    EXPECT_STREQ(node->baseName, e.baseName);
    EXPECT_STREQ(node->extension, e.extension);
    EXPECT_EQ(node->size, e.size) << node->relPath;
    EXPECT_EQ(node->modTime, e.modTime) << node->relPath;
  }

  TempDir dir;
  std::string root;
};

TEST_F(FileListTest, TreeGivesEveryFieldOfEveryEntry) {
  int error = -1;
  // The trailing separator must not empty the name: the root is still called project.
  HLV_FILE_LIST* tree = hlvFileListCreate((root + "\\").c_str(), 1, &error);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(error, HLV_FILE_LIST_OK);
  EXPECT_EQ(tree->isFolder, 1);
  EXPECT_STREQ(tree->relPath, "");
  EXPECT_STREQ(tree->name, "project");

  size_t count = 0;
  HLV_FILE_LIST** all = hlvFileListToArray(tree, &count, 0);
  // The root node itself is left out: 7 entries, not 8.
  ASSERT_EQ(count, kTree.size());
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < count; ++i) {
    expectNode(all[i]);
    position[all[i]->relPath] = i;
  }
  EXPECT_EQ(all[count], nullptr);
  // A folder comes before its contents.
  EXPECT_LT(position["renders"], position["renders\\passes"]);
  EXPECT_LT(position["renders\\passes"], position["renders\\passes\\README"]);
  // Direct children of the root have depth 1, so renders is 1, passes 2 and README 3.
  EXPECT_EQ(all[position["renders\\passes\\README"]]->depth, 3u);
  // Frees the array alone; the nodes stay with the tree, which is turned into an array again next.
  hlvFileListArrayFree(all);

  HLV_FILE_LIST** folders = hlvFileListToArray(tree, &count, 1);
  ASSERT_EQ(count, 3u);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(folders[i]->isFolder, 1) << folders[i]->relPath;
  hlvFileListArrayFree(folders);
  hlvFileListDestroy(tree);
}

TEST_F(FileListTest, FlatListingAndEmptyFolders) {
  HLV_FILE_LIST* tree = hlvFileListCreate(root.c_str(), 0, nullptr);
  size_t count = 0;
  HLV_FILE_LIST** top = hlvFileListToArray(tree, &count, 0);
  EXPECT_EQ(count, 4u);  // scene.v2.mb, .hidden, renders, textures.d
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(top[i]->depth, 1u);
  hlvFileListArrayFree(top);
  hlvFileListDestroy(tree);

  HLV_FILE_LIST* empty = hlvFileListCreate(local("textures.d").c_str(), 1, nullptr);
  ASSERT_NE(empty, nullptr);
  count = 7;
  // An empty folder is no error: the tree exists, but its array is null and the count is reset to
  // 0.
  EXPECT_EQ(hlvFileListToArray(empty, &count, 0), nullptr);
  EXPECT_EQ(count, 0u);
  hlvFileListDestroy(empty);
}

TEST_F(FileListTest, MissingOrNonFolderGivesErrorFour) {
  // A missing path, a plain file and an empty path all get the same error, and the walk visits
  // nothing.
  for (const std::string& path : {dir.file("missing"), local("scene.v2.mb"), std::string()}) {
    int error = 0;
    EXPECT_EQ(hlvFileListCreate(path.c_str(), 1, &error), nullptr) << path;
    EXPECT_EQ(error, HLV_FILE_LIST_NOT_FOLDER) << path;
    EXPECT_EQ(hlvFileListWalk(path.c_str(), [](const HLV_FILE_LIST*, void*) { return 1; },
                              nullptr, 1),
              0u);
  }
  size_t count = 5;
  EXPECT_EQ(hlvFileListToArray(nullptr, &count, 0), nullptr);
  EXPECT_EQ(count, 0u);
  hlvFileListDestroy(nullptr);
  hlvFileListArrayFree(nullptr);
}

TEST_F(FileListTest, WalkHandsOverTheSameFieldsAndCanStop) {
  // Travels through the walk as the user pointer, because a lambda with captures does not convert
  // to a plain function pointer. A stopAfter of 0 means no limit.
  struct Seen {
    FileListTest* test;
    std::vector<std::string> rel;
    size_t stopAfter;
  } seen{this, {}, 0};
  auto record = [](const HLV_FILE_LIST* node, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->test->expectNode(node);
    s->rel.push_back(node->relPath);
    // With stopAfter 2 the first node gives 1 and the second gives 0; that second node still
    // counts, so the walk returns 2.
    return s->stopAfter == 0 || s->rel.size() < s->stopAfter ? 1 : 0;
  };
  EXPECT_EQ(hlvFileListWalk(root.c_str(), record, &seen, 1), kTree.size());
  EXPECT_EQ(seen.rel.size(), kTree.size());

  seen.rel.clear();
  EXPECT_EQ(hlvFileListWalk(root.c_str(), record, &seen, 0), 4u);

  seen.rel.clear();
  seen.stopAfter = 2;
  EXPECT_EQ(hlvFileListWalk(root.c_str(), record, &seen, 1), 2u);
}

TEST_F(FileListTest, LinksAreListedButNotFollowedAndDepthIsBounded) {
  // Leads back to the root, so following it would list the same folders over and over.
  ASSERT_EQ(symlink(root.c_str(), local("renders/loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", local("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(local("renders/passes/l3").c_str(), 0755), 0);
  ASSERT_TRUE(writeTestFile(local("renders/passes/l3/f4"), "x"));

  HLV_FILE_LIST* tree = hlvFileListCreate(root.c_str(), 1, nullptr);
  size_t count = 0;
  HLV_FILE_LIST** all = hlvFileListToArray(tree, &count, 0);
  std::map<std::string, const HLV_FILE_LIST*> byRel;
  for (size_t i = 0; i < count; ++i) byRel[all[i]->relPath] = all[i];
  // The four additions are loop, dangling, l3 and f4: 7 + 4 = 11 entries.
  EXPECT_EQ(count, kTree.size() + 4);
  ASSERT_TRUE(byRel.count("renders\\loop"));
  EXPECT_EQ(byRel["renders\\loop"]->isFolder, 1);
  EXPECT_TRUE(byRel.count("dangling"));
  EXPECT_TRUE(byRel.count("renders\\passes\\l3\\f4"));
  hlvFileListArrayFree(all);
  hlvFileListDestroy(tree);

  // With renders at depth 1, passes at 2 and l3 at 3, f4 at depth 4 falls outside the limit.
  hlvSettingOverride(HLV_SETTING_FILES_LIST_MAX_DEPTH, "3");
  tree = hlvFileListCreate(root.c_str(), 1, nullptr);
  all = hlvFileListToArray(tree, &count, 0);
  hlvSettingOverride(HLV_SETTING_FILES_LIST_MAX_DEPTH, nullptr);
  // The old nodes went away with the first tree, and a leftover f4 entry would spoil the check
  // below.
  byRel.clear();
  for (size_t i = 0; i < count; ++i) byRel[all[i]->relPath] = all[i];
  EXPECT_TRUE(byRel.count("renders\\passes\\l3"));
  EXPECT_FALSE(byRel.count("renders\\passes\\l3\\f4"));
  hlvFileListArrayFree(all);
  hlvFileListDestroy(tree);
}

TEST(FileListLarge, BigFoldersGiveEveryEntryOnceWithItsOwnFields) {
  // Enough entries per folder for the stats to run on several threads.
  TempDir dir;
  // File fN gets N bytes, so its size can be worked out from its name, and results mixed up
  // between threads show.
  constexpr int kFiles = 300;
  for (const char* sub : {"a", "b"}) {
    ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0755), 0);
    for (int i = 0; i < kFiles; ++i)
      ASSERT_TRUE(writeTestFile(dir.file(std::string(sub) + "/f" + std::to_string(i)),
                                std::string(static_cast<size_t>(i), 'x')));
  }
  auto check = [&](const std::vector<const HLV_FILE_LIST*>& nodes) {
    std::map<std::string, int> seen;
    std::string lastFolder;
    for (const HLV_FILE_LIST* node : nodes) {
      ++seen[node->relPath];
      if (node->isFolder) {
        lastFolder = node->name;
        continue;
      }
      // Each file follows its own folder and carries its own size.
      EXPECT_EQ(std::string(node->relPath).substr(0, 2), lastFolder + "\\");
      EXPECT_EQ(node->size, std::stoul(std::string(node->name).substr(1))) << node->relPath;
    }
    EXPECT_EQ(seen.size(), 2u + 2u * kFiles);
    for (const auto& [rel, times] : seen) EXPECT_EQ(times, 1) << rel;
  };

  HLV_FILE_LIST* tree = hlvFileListCreate(dir.path().c_str(), 1, nullptr);
  size_t count = 0;
  HLV_FILE_LIST** all = hlvFileListToArray(tree, &count, 0);
  check(std::vector<const HLV_FILE_LIST*>(all, all + count));
  hlvFileListArrayFree(all);
  hlvFileListDestroy(tree);

  // Keeps what the walk hands over, with its own copies of the strings, as the node's pointers may
  // not last beyond the callback.
  struct Copies {
    std::vector<std::string> rel, name;
    std::vector<HLV_FILE_LIST> nodes;
  } copies;
  hlvFileListWalk(
      dir.path().c_str(),
      [](const HLV_FILE_LIST* node, void* user) {
        auto* c = static_cast<Copies*>(user);
        c->rel.push_back(node->relPath);
        c->name.push_back(node->name);
        c->nodes.push_back(*node);
        return 1;
      },
      &copies, 1);
  std::vector<const HLV_FILE_LIST*> walked;
  for (size_t i = 0; i < copies.nodes.size(); ++i) {
    // Done only after the walk, since a growing vector moves its strings and pointers taken
    // earlier could dangle. Just relPath and name are redirected, the only strings that check
    // reads.
    copies.nodes[i].relPath = copies.rel[i].c_str();
    copies.nodes[i].name = copies.name[i].c_str();
    walked.push_back(&copies.nodes[i]);
  }
  check(walked);
}

}  // namespace
