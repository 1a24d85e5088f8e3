// The plug-in manager against the loopback farm: a temporary folder stands
// in for the fixed drives (plugins.search_roots), the plug-in list file and
// the package cache start empty in every test, and the manager is installed
// into the shared window. Packages are tar.gz bytes built here.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/test_env.h"

struct HLV_LIST;

// The sign-in flag that shows "Plugins ..." (and so lets it be chosen).
constexpr uint32_t kPluginsAllowedFlag = 0x4000;

// One member of a test archive.
struct TarMember {
  enum Kind { kFile, kFolder, kLink, kDevice } kind = kFile;
  std::string name;
  std::string content;  // a file's bytes, a link's target
};
// The gzip-compressed tar of the members, in order.
std::string tarGz(const std::vector<TarMember>& members);

// A plug-in record as the list file keeps it (version null: none).
struct LocalPlugin {
  LocalPlugin(uint32_t id, const char* text, std::string folder, uint32_t state = 1, std::string files = "")
      : templateId(id), version(text), path(std::move(folder)), status(state), fileList(std::move(files)) {}
  uint32_t templateId;
  const char* version;
  std::string path;
  uint32_t status;
  std::string fileList;
};
HLV_CONTAINER* localPluginRecord(const LocalPlugin& plugin);
// Writes the list file with these records (through the manager's save).
void saveLocalPlugins(const std::vector<LocalPlugin>& plugins);

class PluginTest : public AdminTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // Signs in with nothing offered yet, so the sign-in's own update check
  // finds nothing to ask about, and waits for that check to be answered.
  void signInQuietly(const std::string& kxd);
  // What the farm offers (341) and serves (457).
  struct Offer {
    uint32_t templateId;
    const char* version;
    std::string key, executables;
  };
  void offer(const std::vector<Offer>& offers);
  void servePackage(const std::string& key, const std::string& fileList, const std::string& archive);
  // The farm's records as 341 carries them, for a wizard made by the test.
  HLV_LIST* farmList();

  // A folder below the search root (made with its parents); its path.
  std::string make(const std::string& relative);
  std::string rooted(const std::string& relative) const { return root_.path() + "/" + relative; }
  bool exists(const std::string& relative) const;
  // The records of the list file (empty without one).
  std::vector<hlvContainerPtr> savedRecords();

  TempDir root_, outside_;
  std::vector<Offer> offers_;
};
