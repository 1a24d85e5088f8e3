// The plug-in manager's own functions: the folder search of each
// application over a temporary root and the registry store, the installed
// table and text of the list file, the removal of an installed plug-in and
// the package's clean-up manifest.
#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/platform/registry/registry.h"
#include "halvex/platform/system/system.h"
#include "kestrin/admin/plugin_manager.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"
#include "tests/kestrin/admin/plugin_fixture.h"

namespace fs = std::filesystem;

namespace {

// The layouts and the expected paths both spell the user's folder with this name, so they follow
// whichever account runs the tests.
const std::string kUser = hlvSystemGetUserName();

// Runs the search for one application and returns the offered paths in the search's own order,
// duplicates included. On the way it checks that each record is a fresh candidate: it carries the
// requested application id, has status 1 and has no version yet.
std::vector<std::string> candidatePaths(int applicationId) {
  std::vector<std::string> paths;
  hlvContainerListPtr found(pluginManagerFindAppPaths(applicationId));
  EXPECT_NE(found, nullptr);
  // EXPECT_NE does not leave the function, so the null test here keeps a missing list from being
  // counted.
  while (found && hlvListCount(found.get()) > 0) {
    // Popping takes the record out of the list, and the smart pointer then frees it at the end of
    // the pass.
    hlvContainerPtr record(static_cast<HLV_CONTAINER*>(hlvListPopHead(found.get())));
    EXPECT_EQ(hlvContainerInternalGetUint(record.get(), CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE), uint32_t(applicationId));
    EXPECT_EQ(hlvContainerInternalGetUint(record.get(), CLOUD_KSN_LOCAL_PLUGIN_STATUS), 1u);
    EXPECT_FALSE(hlvContainerIsSet(record.get(), CLOUD_KSN_LOCAL_PLUGIN_VERSION));
    paths.push_back(hlvContainerGetText(record.get(), CLOUD_KSN_LOCAL_PLUGIN_PATH));
  }
  return paths;
}

// Counts files and folders at any depth; the folder itself is not counted, and links to folders
// are not entered.
size_t entriesBelow(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : fs::recursive_directory_iterator(folder)) ++count;
  return count;
}

// ASSERT_TRUE leaves this helper only. After a failed write the calling test goes on and fails at
// its own checks.
void setRegistryText(const char* key, const char* name, const std::string& value) {
  HLV_REGISTRY_PATH* path = hlvRegistryPathForKey(key, 0);
  ASSERT_TRUE(hlvRegistrySetString(path, name, value.c_str()));
  hlvRegistryPathFree(path);
}

// A test that wrote keys calls this at its end, because the other search tests expect nothing
// beyond the folders they made.
void dropRegistryKey(const char* key) {
  HLV_REGISTRY_PATH* path = hlvRegistryPathForKey(key, 0);
  hlvRegistryDeleteKey(path, nullptr, nullptr);
  hlvRegistryPathFree(path);
}

}  // namespace

class PluginSearch : public PluginTest {};

// Runs the search once per application over a layout made for it. The interesting entries are
// those that must not match or that the search makes itself: "MAXON/Other R21" is laid out but not
// expected, while the "plugins" folders and Blender's roaming folder are expected without having
// been laid out.
TEST_F(PluginSearch, EachRuleOffersTheFoldersOfItsLayout) {
  const std::string roaming = "Users/" + kUser + "/AppData/Roaming/Blender Foundation/Blender/";
  struct Case {
    const char* name;
    int applicationId;
    std::vector<std::string> layout, expected;
  };
  // Layout and expected paths are relative to the search root; the loop puts the root in front of
  // the expected ones. The last case expects an empty list, not a null one, since candidatePaths()
  // checks for null.
  const std::vector<Case> cases = {
      {"Maya: the year folders of the user's documents",
       1,
       {"Users/" + kUser + "/Documents/maya/2023", "Users/" + kUser + "/Documents/maya/2024-x64"},
       {"Users/" + kUser + "/Documents/maya/2023", "Users/" + kUser + "/Documents/maya/2024-x64"}},
      // The first pass makes the version's folder, the second finds it again.
      {"Blender: scripts/startup of every installed version, twice",
       2,
       {"Program Files/Blender Foundation/Blender 4.0"},
       {roaming + "4.0/scripts/startup", roaming + "4.0/scripts/startup"}},
      {"3ds Max: the installation folders of each year",
       3,
       {"Program Files/Autodesk/3ds Max 2024", "Program Files/Autodesk/3ds Max Design 2019"},
       {"Program Files/Autodesk/3ds Max 2024", "Program Files/Autodesk/3ds Max Design 2019"}},
      {"Cinema 4D: a plugins folder made in each installation",
       17,
       {"Program Files/MAXON/CINEMA 4D R21_ABC", "Program Files/Maxon Cinema 4D R25",
        "Program Files/Maxon Cinema 4D 2024", "Program Files/MAXON/Other R21"},
       {"Program Files/MAXON/CINEMA 4D R21_ABC/plugins", "Program Files/Maxon Cinema 4D R25/plugins",
        "Program Files/Maxon Cinema 4D 2024/plugins"}},
      {"LightWave: support/plugins of each installation",
       28,
       {"Program Files/NewTek/LightWave_2020.0/support"},
       {"Program Files/NewTek/LightWave_2020.0/support/plugins"}},
      {"an application without rules", 5, {"Program Files/Anything"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Folders that an earlier search made would otherwise be found by the next case. The root is
    // made again because the search starts there.
    fs::remove_all(root_.path());
    fs::create_directories(root_.path());
    for (const std::string& folder : c.layout) make(folder);
    std::vector<std::string> expected;
    for (const std::string& path : c.expected) expected.push_back(rooted(path));
    // Comparing whole vectors checks order and repetition too: Blender's one path has to come back
    // twice.
    EXPECT_EQ(candidatePaths(c.applicationId), expected);
  }
}

TEST_F(PluginSearch, MayaWithoutDocumentFoldersFindsAndMakesNothing) {
  make("Users/" + kUser + "/Documents");
  EXPECT_TRUE(candidatePaths(1).empty());
  // The three entries are Users, the user's folder and Documents. A fourth would mean that the
  // search had made a maya folder.
  EXPECT_EQ(entriesBelow(root_.path()), 3u);
}

// Both year folders exist on disk, but 2022 is already in the list file under a path with MAYA in
// capitals. If paths were compared with regard to case, 2022 would be offered a second time.
TEST_F(PluginSearch, APathTheListHoldsInAnotherCaseIsNotOfferedAgain) {
  const std::string maya = "Users/" + kUser + "/Documents/maya/";
  make(maya + "2022");
  make(maya + "2023");
  QString listed = QString::fromStdString(rooted(maya + "2022"));
  listed.replace("maya", "MAYA");
  saveLocalPlugins({{1, "1.0", listed.toStdString()}});
  EXPECT_EQ(candidatePaths(1), std::vector<std::string>{rooted(maya + "2023")});
}

// Places folders where the file layouts would not lead to them, so they can be found through a
// registry value or an environment variable alone.
TEST_F(PluginSearch, RegistryAndEnvironmentNameFoldersToo) {
  const std::string maxFolder = make("elsewhere/3ds Max"), cinema = make("elsewhere/C4D");
  make("profile/Documents/houdini20.5");
  setRegistryText("SOFTWARE\\Autodesk\\3dsmax\\26.0", "Installdir", maxFolder);
  setRegistryText("SOFTWARE\\Maxon\\Maxon Cinema 4D 2024", "Location", cinema);
  setRegistryText("SOFTWARE\\Maxon\\Maxon Cinema 4D R21", "Location", rooted("elsewhere/none"));
  setRegistryText("SOFTWARE\\Side Effects Software\\Houdini", "20.5.332.0", "x");
  setRegistryText("SOFTWARE\\Side Effects Software\\Houdini", "no version", "x");
  qputenv("USERPROFILE", rooted("profile").c_str());
  // The test does not create "prefs", yet its packages folder is expected first in the Houdini
  // result.
  qputenv("HOUDINI_USER_PREF_DIR", rooted("prefs").c_str());
  fs::create_directories(cinema + "/plugins");

  EXPECT_EQ(candidatePaths(3), std::vector<std::string>{maxFolder});
  // A location that does not exist is skipped; nothing is made from one.
  EXPECT_EQ(candidatePaths(17), std::vector<std::string>{cinema + "/plugins"});
  // The preference folder, the registry's version folder, and that folder
  // again as the documents' houdini folder.
  const std::string packages = rooted("profile/Documents/houdini20.5/packages");
  EXPECT_EQ(candidatePaths(33), (std::vector<std::string>{rooted("prefs/packages"), packages, packages}));

  // The checks above are EXPECTs, so this clean-up is reached even when one of them fails.
  for (const char* key : {"SOFTWARE\\Autodesk\\3dsmax\\26.0", "SOFTWARE\\Maxon\\Maxon Cinema 4D 2024",
                          "SOFTWARE\\Maxon\\Maxon Cinema 4D R21", "SOFTWARE\\Side Effects Software\\Houdini"})
    dropRegistryKey(key);
}

class PluginTable : public PluginTest {};

TEST_F(PluginTable, InstalledMeansARecordWithAVersion) {
  const std::string p = root_.path();
  // The seven records cover the distinctions: an ordinary one, id 0, a missing version, two equal
  // entries that differ in path alone, and an empty version followed by a real one for the same
  // application.
  saveLocalPlugins({{40, "1.0", p + "/a"},
                    {0, "9.9", p + "/b"},
                    {7, nullptr, p + "/c"},
                    {2, "4.1", p + "/d"},
                    {2, "4.1", p + "/e"},
                    {17, "", p + "/f"},
                    {17, "2.0", p + "/g"}});
  EXPECT_TRUE(pluginManagerIsAppInstalled(40));
  EXPECT_TRUE(pluginManagerIsAppInstalled(2));
  EXPECT_TRUE(pluginManagerInstalledFlag(0));
  EXPECT_FALSE(pluginManagerIsAppInstalled(7));
  // 41 lies just above the highest id saved here and 1000 far above it. -1 reaches the unsigned
  // function as 4294967295, so both functions have to cope with an index outside their table.
  for (int id : {41, 1000, -1}) {
    EXPECT_FALSE(pluginManagerInstalledFlag(id)) << id;
    EXPECT_FALSE(pluginManagerIsAppInstalled(static_cast<uint32_t>(id))) << id;
  }
  // Id 0 and empty versions are not listed; equal records list once.
  EXPECT_EQ(pluginManagerInstalledList(), QString("%1:1.0,%2:4.1,%3:2.0")
                                              .arg(appTypeDisplayName(40), appTypeDisplayName(2), appTypeDisplayName(17)));
  // The shell's function has to give the same text as the manager's.
  EXPECT_EQ(shellPluginInstalledList(), pluginManagerInstalledList());

  // A removal saved leaves the flag until the client starts again.
  saveLocalPlugins({});
  EXPECT_TRUE(pluginManagerIsAppInstalled(40));
  // The text follows the saved list at once, whereas the flag checked above keeps its value.
  EXPECT_EQ(pluginManagerInstalledList(), "");
  QFile::remove(pluginManagerListPath());
  EXPECT_EQ(pluginManagerLoadList(), nullptr);
  EXPECT_EQ(pluginManagerInstalledList(), "");
}

class PluginRemoval : public PluginTest {};

// The record's file list mixes ordinary names with a duplicate, a missing file, a path upwards, an
// absolute path, a path through a link and the name of a folder that still holds something.
TEST_F(PluginRemoval, OnlyTheListedFilesBelowThePluginFolderGo) {
  const std::string folder = make("plug");
  for (const char* file : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "keep/stray.txt"}) {
    fs::create_directories(fs::path(folder + "/" + file).parent_path());
    ASSERT_TRUE(writeTestFile(folder + "/" + file, "x"));
  }
  ASSERT_TRUE(writeTestFile(outside_.file("victim.txt"), "victim"));
  ASSERT_TRUE(writeTestFile(rooted("escape.txt"), "escape"));
  // "lnk" is listed itself, so the link goes but its target must stay. "viaLink" is merely a step
  // on the way to a listed file, so that file must survive and the link too.
  fs::create_symlink(outside_.file("victim.txt"), folder + "/lnk");
  fs::create_symlink(outside_.path(), folder + "/viaLink");
  hlvContainerPtr record(localPluginRecord(
      {2, "1.0", folder, 3,
       "a.txt,sub/b.txt,sub/deeper/c.txt,lnk,a.txt,missing.txt,../escape.txt," + outside_.file("victim.txt") +
           ",viaLink/victim.txt,keep"}));

  pluginManagerRemovePlugin(record.get(), "unused");

  // "plug/sub" was not listed; it goes because its files and those of "deeper" were, which leaves
  // both folders empty. "keep" was listed but holds a stray file and stays.
  for (const char* gone : {"plug/a.txt", "plug/sub", "plug/lnk"}) EXPECT_FALSE(exists(gone)) << gone;
  EXPECT_TRUE(exists("plug/keep/stray.txt"));
  EXPECT_TRUE(exists("escape.txt"));
  EXPECT_EQ(readTestFile(outside_.file("victim.txt")), "victim");
  EXPECT_TRUE(fs::is_symlink(folder + "/viaLink"));
  // The duplicate and the missing file count as already gone, so no message box appears.
  EXPECT_TRUE(boxes.empty());

  // Everything gone already: nothing to report either.
  pluginManagerRemovePlugin(record.get(), "unused");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(pluginManagerRemoveEmptyFolders(QString::fromStdString(rooted("no such folder"))), 0);
}

TEST_F(PluginRemoval, TheManifestRemovesWhatItNamesBelowTheFolderAndGoes) {
  struct Case {
    const char* name;
    std::string manifest;
    bool removes;
  };
  // In the first case "old" is a folder with contents, 5 is not a text, and the rest are a missing
  // file, a link and two paths that lead outside. The other two cases must remove nothing but the
  // manifest.
  const std::vector<Case> cases = {
      {"an object", R"({"removeFileList": ["old", "gone.txt", "../escape.txt", 5, "lnk", "@OUT@"], "x": 1})", true},
      {"invalid JSON", "{\"removeFileList\": [\"old\"", false},
      {"a root that is no object", R"(["old"])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(rooted("plug"));
    const std::string folder = make("plug/old/inner");
    ASSERT_TRUE(writeTestFile(folder + "/file.txt", "x"));
    ASSERT_TRUE(writeTestFile(rooted("escape.txt"), "escape"));
    ASSERT_TRUE(writeTestFile(outside_.file("kept.txt"), "kept"));
    if (!fs::is_symlink(rooted("plug/lnk"))) fs::create_symlink(outside_.path(), rooted("plug/lnk"));
    std::string manifest = c.manifest;
    // Puts the absolute path of the outside file in place of the five-character marker, as that
    // path is known at run time only. Manifests without the marker stay as they are.
    if (size_t at = manifest.find("@OUT@"); at != std::string::npos) manifest.replace(at, 5, outside_.file("kept.txt"));
    ASSERT_TRUE(writeTestFile(rooted("plug/ksn_plugin_install.json"), manifest));

    pluginManagerApplyInstallManifest(QString::fromStdString(rooted("plug")));

    // The manifest goes in all three cases, even when it cannot be read as a JSON object.
    EXPECT_FALSE(exists("plug/ksn_plugin_install.json"));
    EXPECT_EQ(exists("plug/old"), !c.removes);
    // is_symlink looks at the link itself; its target folder outside is checked through kept.txt
    // below.
    EXPECT_EQ(fs::is_symlink(rooted("plug/lnk")), !c.removes);
    EXPECT_TRUE(exists("escape.txt"));
    EXPECT_EQ(readTestFile(outside_.file("kept.txt")), "kept");
  }
}
