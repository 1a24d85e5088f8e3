/*
 * Compares the farm's plug-ins with the installed ones and opens the plug-in manager through
 * functions that are installed at run time. One thread makes the quiet check and only signals that
 * an update exists, which leads to a single question to the user. The other fetches the farm's
 * list for the wizard and passes the list's ownership along with its signal. The installed
 * functions are shared between threads, so they are copied under a lock and called after it is
 * released.
 */
#include "kestrin/shell/update/plugin_checks.h"

#include <QAction>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <string>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"

namespace {

// The tray server's threads read the manager while the GUI thread may
// install it: the functions are copied out under this lock.
QMutex g_pluginManagerLock;

// The reference may be used only while g_pluginManagerLock is held; code that wants to call one of
// the functions takes pluginManagerCopy instead.
ShellPluginManager& pluginManager() {
  static ShellPluginManager manager;
  return manager;
}

// Calling a function from the copy keeps the lock free. QMutex is not recursive by default, so a
// function that asked shellPluginManagerPresent under the lock would block itself.
ShellPluginManager pluginManagerCopy() {
  QMutexLocker locked(&g_pluginManagerLock);
  return pluginManager();
}

// The farm's plug-in list, or null (no session, no answer, no list). The
// installer text goes to `text` when asked for.
HLV_LIST* farmPluginList(QString* text) {
  const ShellSessionRef session = g_cloudSession.share();
  if (!session) return nullptr;
  hlvContainerPtr answer(zqvCloudPluginInfo(session->host.c_str(), session->port));
  if (!answer) return nullptr;
  if (text) *text = QString::fromStdString(hlvContainerGetText(answer.get(), KSN_PLUGIN_INFO_INSTALLER));
  // The list outlives the answer, which is freed on return, and belongs to the caller.
  return hlvContainerBinaryTableGet(answer.get(), KSN_PLUGIN_INFO_TABLE);
}

bool installedWithOtherVersion(HLV_LIST* local, uint32_t templateId, const std::string& version) {
  bool differs = false;
  HLV_LIST_POS position = nullptr;
  if (!hlvListLock(local)) return false;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(local, &position))) {
    if (hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE) != templateId) continue;
    const std::string installed = hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION);
    // Any difference counts, not just a newer farm version: 2.1 installed against 2.0 on the farm
    // is reported too. Records with no version are passed over, and the search goes on after an
    // equal one because a template may occur more than once.
    if (!installed.empty() && installed != version) {
      differs = true;
      break;
    }
  }
  hlvListUnlock(local);
  return differs;
}

}  // namespace

void shellSetPluginManager(ShellPluginManager manager, QAction* menuEntry) {
  {
    // The inner scope ends the lock before shellPluginManagerPresent takes it again below; holding
    // it on would deadlock.
    QMutexLocker locked(&g_pluginManagerLock);
    pluginManager() = std::move(manager);
  }
  if (!menuEntry && g_mainWindow) menuEntry = g_mainWindow->form()->actionPlugins;
  if (menuEntry) menuEntry->setEnabled(shellPluginManagerPresent());
}

bool shellPluginManagerPresent() {
  QMutexLocker locked(&g_pluginManagerLock);
  // Both functions are required: one supplies the installed plug-ins for the check, the other
  // opens the manager.
  return pluginManager().loadList && pluginManager().runWizard;
}

bool pluginManagerIsAppInstalled(uint32_t applicationId) {
  const auto installed = pluginManagerCopy().isAppInstalled;
  // The range test comes before the call, so the installed function never sees an id of
  // ZQV_APP_TYPE_COUNT or above.
  return applicationId < ZQV_APP_TYPE_COUNT && installed && installed(applicationId);
}

QString shellPluginInstalledList() {
  const auto installed = pluginManagerCopy().installedList;
  return installed ? installed() : QString();
}

bool shellPluginUpdateAvailable(HLV_LIST* farmPlugins, HLV_LIST* localPlugins) {
  // A missing local list counts as an update, while an empty one does not, since no record can
  // then differ. With template 7 at 2.1 on the farm, a local 7 at 2.0 gives true and a local list
  // without 7 gives false.
  if (!localPlugins) return true;
  bool update = false;
  HLV_LIST_POS position = nullptr;
  if (!hlvListLock(farmPlugins)) return false;
  while (!update) {
    auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(farmPlugins, &position));
    if (!record) break;
    update = installedWithOtherVersion(localPlugins, hlvContainerInternalGetUint(record, KSN_PLUGIN_TEMPLATE),
                                       hlvContainerGetText(record, KSN_PLUGIN_VERSION));
  }
  hlvListUnlock(farmPlugins);
  return update;
}

void UpdatePluginsThread::run() {
  hlvContainerListPtr farm(farmPluginList(nullptr));
  if (!farm || hlvListCount(farm.get()) == 0) return;
  const auto load = pluginManagerCopy().loadList;
  // The load function runs on this thread, not the GUI thread, and without the manager lock.
  hlvContainerListPtr local(load ? load() : nullptr);
  if (shellPluginUpdateAvailable(farm.get(), local.get())) emit UpdatePluginsSignal();
}

void ServerPluginsThread::run() {
  hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SHELL_PLUGIN_FETCH_WAIT_MS)));
  QString text;
  HLV_LIST* plugins = farmPluginList(&text);
  // Emitted even when the fetch failed, because the slot is what stops the spinner. The raw
  // pointer carries ownership, so exactly one receiver may take it.
  emit ServerPluginsSignal(plugins ? text : QString(), plugins);
}

void MainWindow::startPluginCheck() {
  if (!shellPluginManagerPresent() || !g_cloudSession || updatePluginsThread_.isRunning()) return;
  updatePluginsThread_.start(QThread::InheritPriority);
}

void MainWindow::startPluginFetch() {
  // Tested before the spinner starts, so that each start is matched by the one stop in
  // ServerPluginsSlot.
  if (serverPluginsThread_.isRunning()) return;
  g_spinner->start();
  serverPluginsThread_.start(QThread::InheritPriority);
}

void MainWindow::UpdatePluginsSlot() {
  if (pluginQuestionAsked_) return;
  // Set before the box opens, since another check can signal while the box waits for its answer.
  // After a No the question is not asked again by this window.
  pluginQuestionAsked_ = true;
  const auto answer =
      uiMessageBox(QMessageBox::Information, this, windowTitle(),
                   "One or more job submission plugins are available for an update.\n\nOpen plugin manager?\n",
                   QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) startPluginFetch();
}

void MainWindow::on_actionPlugins_triggered() {
  if (!shellPluginManagerPresent()) return;
  startPluginFetch();
}

void MainWindow::ServerPluginsSlot(QString text, HLV_LIST* plugins) {
  // Takes ownership first, so that each return below frees the list.
  hlvContainerListPtr owned(plugins);
  // The thread has emitted its last signal: let it return, so that a click
  // on "Plugins" right after this fetch starts the next one.
  serverPluginsThread_.wait();
  g_spinner->stop();
  if (hlvListCount(plugins) == 0) return;
  const auto wizard = pluginManagerCopy().runWizard;
  if (!wizard) return;
  // The wizard gets a second pointer to the list and must not free the list it was given: owned
  // still does that, either on return or when it is reset to a replacement.
  HLV_LIST* list = owned.get();
  wizard(text, &list, this);
  // The wizard may hand back another list in its place: that one is freed.
  if (list != owned.get()) owned.reset(list);
}

void MainWindow::InAppPluginTimerSlot() {
  qDebug("Checking...");
  startPluginCheck();
}

void MainWindow::InAppPluginActiveThreadSlot(QStringList active) { inAppPlugins_.active = std::move(active); }

void MainWindow::InAppPluginUpdateThreadSlot(QStringList first, QStringList second) {
  inAppPlugins_.updateA = std::move(first);
  inAppPlugins_.updateB = std::move(second);
}

void MainWindow::InAppPluginReadyThreadSlot(QStringList first, QStringList second) {
  inAppPlugins_.readyA = std::move(first);
  // The second list goes to a global shared beyond this window and therefore needs the values
  // lock; the first is the window's own.
  QMutexLocker locked(&g_sessionValuesLock);
  g_inAppPluginUpdates = std::move(second);
}

void MainWindow::InAppPluginNoPluginsFoundSlot() { inAppPlugins_.noPluginsFound = true; }
