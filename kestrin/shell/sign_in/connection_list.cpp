#include "kestrin/shell/sign_in/connection_list.h"

#include "halvex/container/container_list.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon/layouts/requests.h"

namespace {

bool saveList(HLV_LIST* list) { return hlvContainerListFileSave(list, connectListPath().toUtf8().constData()) != 0; }

HLV_LIST* loadSavedList() { return hlvContainerListCreateFromFile(connectListPath().toUtf8().constData()); }

}  // namespace

HLV_CONTAINER* connectListEntryCreate() {
  HLV_CONTAINER* entry = hlvContainerCreate(3);
  if (!entry) return nullptr;
  for (HLV_CONTAINER_OID oid : {CONNECT_LIST_NAME, CONNECT_LIST_PORT, CONNECT_LIST_FARM}) hlvContainerDeclare(entry, oid);
  return entry;
}

QString connectListPath() { return g_settingsFolder + "/connection-list.dat"; }

HLV_LIST* connectListLoad() {
  if (HLV_LIST* list = loadSavedList()) return list;
  HLV_LIST* list = hlvContainerListCreate();
  if (list) saveList(list);
  return list;
}

void connectListRemember(QString connection, QString farmName) {
  HLV_LIST* list = loadSavedList();
  if (!list) list = hlvContainerListCreate();
  if (!list) return;
  const QByteArray name = connection.toUtf8(), farm = farmName.toUtf8();
  if (HLV_CONTAINER* entry = hlvContainerListFindStr(list, CONNECT_LIST_NAME, name.constData(), 0)) {
    if (hlvContainerGetText(entry, CONNECT_LIST_FARM) != farm.constData()) {
      hlvContainerSet(entry, CONNECT_LIST_FARM, farm.constData());
      saveList(list);
    }
  } else if (HLV_CONTAINER* added = connectListEntryCreate()) {
    hlvContainerSet(added, CONNECT_LIST_NAME, name.constData());
    hlvContainerSet(added, CONNECT_LIST_PORT, uint32_t{hlvSettingPort(HLV_SETTING_SHELL_LOGIN_PORT)});
    hlvContainerSet(added, CONNECT_LIST_FARM, farm.constData());
    hlvListAdd(list, added);
    saveList(list);
  }
  hlvContainerListDestroy(list);
}

QString connectConnectionLoginPath(const QString& connection) {
  return g_settingsFolder + "/" + connectMd5Hex(connection) + ".dat";
}

bool connectSaveConnectionLogin(const QString& connection, HLV_CONTAINER* answer, const QString& password) {
  HLV_CONTAINER* copy = _hlvContainerDup(answer);
  if (!copy) return false;
  hlvContainerSet(copy, ZQV_LOGIN_PASSWORD_MD5, password.toUtf8().constData());
  const bool written = connectWriteSealed(copy, connectConnectionLoginPath(connection));
  hlvContainerFree(copy);
  return written;
}

HLV_CONTAINER* connectLoadConnectionLogin(const QString& connection) {
  return connectReadSealed(connectConnectionLoginPath(connection), hlvSystemGetComputerName());
}

QString connectFarmLogoPath(const QString& farmName) {
  return g_settingsFolder + "/" + shellSafeFileComponent(farmName) + ".logo";
}
