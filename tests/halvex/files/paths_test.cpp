/*
 * Checks two kinds of path handling: pure text work, which must give its answer without the path
 * existing, and hlvPathInfo, which looks at the disk. The text tests are tables of input and
 * expected output. The disk test builds a small folder and compares the fields filled for a file,
 * a folder, a missing path and null.
 */
#include "halvex/files/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "halvex/files/files.h"
#include "tests/support/test_env.h"

namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

TEST(PathText, NormalizeGivesTheWireForm) {
  // A doubled separator survives only at the start, where it introduces a server name; later runs
  // shrink to one. Trailing separators go unless they are the root, so C:/ keeps its own and a
  // bare C: gains one.
  const TextCase cases[] = {
      {"a/b/c", "a\\b\\c"},
      {"C:/Projects//shot01///", "C:\\Projects\\shot01"},
      {"\\\\server\\share\\\\dir\\", "\\\\server\\share\\dir"},
      {"//server/share", "\\\\server\\share"},
      {"C:", "C:\\"},
      {"C:/", "C:\\"},
      {"/", "\\"},
      {"", ""},
      {"plain", "plain"},
  };
  // One store serves all the cases, and each result is compared before the next call receives the
  // store.
  CStore store;
  for (const TextCase& c : cases)
    EXPECT_STREQ(hlvPathNormalize(c.input, &store), c.expected) << c.input;
  EXPECT_EQ(hlvPathNormalize(nullptr, &store), nullptr);
}

TEST(PathText, FlattenAndNamePointer) {
  CStore store;
  EXPECT_STREQ(hlvPathFlatten("C:\\a/b:c", &store), "Cabc");
  EXPECT_EQ(hlvPathFlatten(nullptr, &store), nullptr);

  const char* mixed = "C:\\dir/sub\\frame.exr";
  EXPECT_STREQ(hlvPathNamePtr(mixed), "frame.exr");
  EXPECT_STREQ(hlvPathNamePtr("a\\b/c"), "c");
  // A path ending in a separator gives an empty name, while one without any separator gives null,
  // so callers have to tell the two apart.
  EXPECT_STREQ(hlvPathNamePtr("dir/"), "");
  EXPECT_EQ(hlvPathNamePtr("frame.exr"), nullptr);
  EXPECT_EQ(hlvPathNamePtr(nullptr), nullptr);
}

TEST(PathText, PartsSplitWithoutTheDisk) {
  // The caller says whether the path is a folder, since the disk is not consulted. For a folder,
  // dir equals path and fileName is its last component. Outer blanks and quotes go, and the
  // input's separator style stays.
  struct PartsCase {
    const char* input;
    bool isFolder;
    const char* path;
    const char* dir;
    const char* fileName;
  } cases[] = {
      {"/no/such/place/scene.mb", false, "/no/such/place/scene.mb", "/no/such/place", "scene.mb"},
      {"  \"C:\\proj\\\\scenes\\shot.max\"  ", false, "C:\\proj\\scenes\\shot.max",
       "C:\\proj\\scenes", "shot.max"},
      {"C:\\shot.max", false, "C:\\shot.max", "C:\\", "shot.max"},
      {"/renders/out//", true, "/renders/out", "/renders/out", "out"},
      {"/scene.blend", false, "/scene.blend", "/", "scene.blend"},
      {"scene.blend", false, "scene.blend", "", "scene.blend"},
      {"", false, "", "", ""},
  };
  for (const PartsCase& c : cases) {
    hlvPathParts parts(c.input, c.isFolder);
    EXPECT_STREQ(parts.path(), c.path) << c.input;
    EXPECT_STREQ(parts.dir(), c.dir) << c.input;
    EXPECT_STREQ(parts.fileName(), c.fileName) << c.input;
  }
}

TEST(PathInfo, DescribesExistingFilesAndFolders) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("shots").c_str(), 0755), 0);
  ASSERT_TRUE(writeTestFile(dir.file("shots/beauty.0001.exr"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("shots/.hidden"), "x"));

  hlvPathInfo file(("  \"" + dir.path() + "\\shots\\beauty.0001.exr\" ").c_str());
  EXPECT_TRUE(file.exists);
  EXPECT_FALSE(file.isFolder);
  EXPECT_EQ(std::string(file.path), dir.file("shots/beauty.0001.exr"));
  EXPECT_EQ(std::string(file.directory), dir.file("shots"));
  EXPECT_STREQ(file.folderName, "shots");
  EXPECT_EQ(std::string(file.parentFolder), dir.path());
  EXPECT_STREQ(file.fileName, "beauty.0001.exr");
  EXPECT_STREQ(file.extension, "exr");
  // Only the last dot splits the name, so the frame number stays in the base name.
  EXPECT_STREQ(file.baseName, "beauty.0001");

  hlvPathInfo hidden(dir.file("shots/.hidden").c_str());
  // A leading dot does not start an extension, so the whole name is the base name.
  EXPECT_STREQ(hidden.extension, "");
  EXPECT_STREQ(hidden.baseName, ".hidden");

  hlvPathInfo folder((dir.file("shots") + "//").c_str());
  EXPECT_TRUE(folder.isFolder);
  EXPECT_EQ(std::string(folder.directory), dir.file("shots"));
  EXPECT_STREQ(folder.folderName, "shots");
  // Here a folder has no file name, unlike in hlvPathParts, where /renders/out gives out.
  EXPECT_STREQ(folder.fileName, "");

  hlvPathInfo missing(dir.file("none.exr").c_str());
  EXPECT_FALSE(missing.exists);
  // A missing path is still stored, but its name fields stay empty, so exists has to be checked
  // before they are used.
  EXPECT_EQ(std::string(missing.path), dir.file("none.exr"));
  EXPECT_STREQ(missing.fileName, "");
  EXPECT_STREQ(missing.baseName, "");

  hlvPathInfo null(nullptr);
  EXPECT_FALSE(null.exists);
  EXPECT_STREQ(null.path, "");
}

}  // namespace
