#include "tests/kestrin/admin/plugin_fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/admin/admin_dialogs.h"
#include "kestrin/admin/plugin_install.h"
#include "kestrin/admin/plugin_manager.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/support/qt/qt_wait.h"

namespace {

int entryType(TarMember::Kind kind) {
  switch (kind) {
    case TarMember::kFolder: return AE_IFDIR;
    case TarMember::kLink: return AE_IFLNK;
    case TarMember::kDevice: return AE_IFCHR;
    default: return AE_IFREG;
  }
}

la_ssize_t collect(archive*, void* sink, const void* bytes, size_t length) {
  static_cast<std::string*>(sink)->append(static_cast<const char*>(bytes), length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string tarGz(const std::vector<TarMember>& members) {
  std::string bytes;
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  archive_write_add_filter_gzip(writer);
  archive_write_open(writer, &bytes, nullptr, collect, nullptr);
  for (const TarMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, entryType(member.kind));
    archive_entry_set_perm(entry, member.kind == TarMember::kFolder ? 0755 : 0644);
    if (member.kind == TarMember::kLink) archive_entry_set_symlink(entry, member.content.c_str());
    if (member.kind == TarMember::kDevice) archive_entry_set_rdev(entry, makedev(1, 3));
    if (member.kind == TarMember::kFile) archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
    archive_write_header(writer, entry);
    if (member.kind == TarMember::kFile) archive_write_data(writer, member.content.data(), member.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

HLV_CONTAINER* localPluginRecord(const LocalPlugin& plugin) {
  HLV_CONTAINER* record = tarvelonContainerKsnLocalPlugin();
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, plugin.templateId);
  if (plugin.version) hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION, plugin.version);
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_PATH, plugin.path.c_str());
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS, plugin.status);
  if (!plugin.fileList.empty()) hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_FILE_LIST, plugin.fileList.c_str());
  return record;
}

void saveLocalPlugins(const std::vector<LocalPlugin>& plugins) {
  hlvContainerListPtr list(hlvContainerListCreate());
  for (const LocalPlugin& plugin : plugins) hlvListAdd(list.get(), localPluginRecord(plugin));
  pluginManagerSaveList(list.get());
}

void PluginTest::SetUp() {
  AdminTest::SetUp();
  // As main does: the manager is installed once the window exists. The
  // background update check must not open a wizard of its own.
  g_mainWindow = window();
  boxAnswer = QMessageBox::No;
  // Nor does the first sign-in after a new installation, which opens it.
  g_newInstallation = false;
  adminInstallPluginManager();
  hlvSettingOverride(HLV_SETTING_PLUGINS_SEARCH_ROOTS, root_.path().c_str());
  QFile::remove(pluginManagerListPath());
  QDir(pluginPackageCacheFolder()).removeRecursively();
}

void PluginTest::TearDown() {
  hlvSettingOverride(HLV_SETTING_PLUGINS_SEARCH_ROOTS, nullptr);
  qunsetenv("USERPROFILE");
  qunsetenv("HOUDINI_USER_PREF_DIR");
  AdminTest::TearDown();
  g_mainWindow = nullptr;
}

void PluginTest::signInQuietly(const std::string& kxd) {
  service().with([](TestFarmServiceState& state) { state.plugins.clear(); });
  const size_t checks = countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO);
  AdminAccount account;
  account.flags = kPluginsAllowedFlag;
  signInAs(kxd, account);
  ASSERT_EVENTUALLY_QT(countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO) > checks);
}

void PluginTest::offer(const std::vector<Offer>& offers) {
  offers_ = offers;
  std::vector<TestFarmRecord> records;
  for (const Offer& o : offers)
    records.push_back(farmRecord({{KSN_PLUGIN_TEMPLATE, o.templateId},
                                  {KSN_PLUGIN_KEY, o.key.c_str()},
                                  {KSN_PLUGIN_VERSION, o.version},
                                  {KSN_PLUGIN_EXECUTABLES, o.executables.c_str()}}));
  service().with([&](TestFarmServiceState& state) { state.plugins = std::move(records); });
}

void PluginTest::servePackage(const std::string& key, const std::string& fileList, const std::string& archive) {
  service().with([&](TestFarmServiceState& state) { state.pluginPackages[key] = {fileList, archive}; });
}

HLV_LIST* PluginTest::farmList() {
  HLV_LIST* list = hlvContainerListCreate();
  for (const Offer& o : offers_) {
    HLV_CONTAINER* record = testFarmMake({{KSN_PLUGIN_TEMPLATE, o.templateId},
                                          {KSN_PLUGIN_KEY, o.key.c_str()},
                                          {KSN_PLUGIN_VERSION, o.version},
                                          {KSN_PLUGIN_EXECUTABLES, o.executables.c_str()}});
    hlvListAdd(list, record);
  }
  return list;
}

std::string PluginTest::make(const std::string& relative) {
  std::filesystem::create_directories(rooted(relative));
  return rooted(relative);
}

bool PluginTest::exists(const std::string& relative) const { return QFileInfo::exists(QString::fromStdString(rooted(relative))); }

std::vector<hlvContainerPtr> PluginTest::savedRecords() {
  std::vector<hlvContainerPtr> records;
  hlvContainerListPtr list(pluginManagerLoadList());
  while (list && hlvListCount(list.get()) > 0)
    records.emplace_back(static_cast<HLV_CONTAINER*>(hlvListPopHead(list.get())));
  return records;
}
