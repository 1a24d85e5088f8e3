#include "kestrin/admin/dialog_ftp_profiles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/strings.h"
#include "halvex/crypto/crypto.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/dialog_ftp_profiles_edit.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kProfileFileName = "ftp_profile_list.dat";
constexpr HLV_CONTAINER_OID kProfileType = 0x10000, kProfileHost = 0x70002, kProfileUser = 0x70003,
                            kProfileFolder = 0x70005;

enum MenuId { kAdd = 0, kEdit = 1, kRemove = 2 };

struct ProfileColumn {
  const char* title;
  HLV_CONTAINER_OID key;
  unsigned flags;
};
const ProfileColumn kProfileColumns[] = {
    {"Profile", ZQV_FTP_PROFILE_NAME, 0x1},  {"Type", kProfileType, 0x110},   {"Hostname", kProfileHost, 0x2},
    {"Username", kProfileUser, 0x1},         {"Folder Name", kProfileFolder, 0x1},
};

HLV_LIST* loadProfiles() {
  const QByteArray path = ftpProfileFilePath().toUtf8();
  return hlvContainerListCreateFromFile(path.constData());
}

QString storedPassword(HLV_CONTAINER* profile) { return uiContainerText(profile, ZQV_FTP_PROFILE_PASSWORD); }

// Seals the plain password the profile holds (the editor's result).
void sealPassword(HLV_CONTAINER* profile) {
  QByteArray plain = QByteArray(hlvContainerInternalGetStr(profile, ZQV_FTP_PROFILE_PASSWORD));
  const QString sealed = connectSealText(plain);
  hlvMemWipe(plain.data(), static_cast<size_t>(plain.size()));
  adminWipeText(profile, ZQV_FTP_PROFILE_PASSWORD);
  hlvContainerSet(profile, ZQV_FTP_PROFILE_PASSWORD, sealed.toLatin1().constData());
}

// A record of an older client's file goes back sealed under the key.
void resealIfOld(HLV_CONTAINER* profile) {
  QByteArray plain;
  bool old = false;
  if (!connectUnsealText(storedPassword(profile), hlvCryptoBuiltinPassphrase(), &plain, &old) || !old) return;
  hlvContainerSet(profile, ZQV_FTP_PROFILE_PASSWORD, connectSealText(plain).toLatin1().constData());
  hlvMemWipe(plain.data(), static_cast<size_t>(plain.size()));
}

QVariant ftpProfileDisplay(QTableView*, HLV_CONTAINER* profile, CViewColumn* column, const QModelIndex&, int role,
                           void*) {
  if (!profile || !column || role != Qt::DisplayRole || column->key != kProfileType) return {};
  return QString::fromUtf8(
      ftpProfileTypeName(static_cast<FTP_PROFILE_TYPE>(hlvContainerInternalGetUint(profile, kProfileType))));
}

}  // namespace

QString ftpProfileFilePath() { return QString("%1/%2").arg(g_configFolder, kProfileFileName); }

bool ftpProfilePassword(HLV_CONTAINER* profile, QByteArray* plain) {
  return connectUnsealText(storedPassword(profile), hlvCryptoBuiltinPassphrase(), plain);
}

HLV_CONTAINER* ftpProfileOpened(const QString& name) {
  HLV_CONTAINER* profile = DialogFtpProfiles::FindProfile(name);
  if (!profile) return nullptr;
  QByteArray plain;
  const bool opened = ftpProfilePassword(profile, &plain);
  if (opened)
    hlvContainerSet(profile, ZQV_FTP_PROFILE_PASSWORD, plain.constData());
  else
    hlvContainerClear(profile, ZQV_FTP_PROFILE_PASSWORD);
  hlvMemWipe(plain.data(), static_cast<size_t>(plain.size()));
  return profile;
}

HLV_CONTAINER* DialogFtpProfiles::FindProfile(QString name) {
  HLV_LIST* profiles = loadProfiles();
  if (!profiles) return nullptr;
  const QByteArray wanted = name.toUtf8();
  HLV_CONTAINER* found = nullptr;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(profiles)) {
    while (auto* profile = static_cast<HLV_CONTAINER*>(hlvListNext(profiles, &pos))) {
      const char* held = hlvContainerInternalGetStr(profile, ZQV_FTP_PROFILE_NAME);
      if (!held || hlvStrCaseCmp(held, wanted.constData()) != 0) continue;
      hlvListRemoveCurrent(profiles, &pos);
      found = profile;
      break;
    }
    hlvListUnlock(profiles);
  }
  hlvContainerListDestroy(profiles);
  return found;
}

QStringList DialogFtpProfiles::ProfileNames() {
  QStringList names;
  HLV_LIST* profiles = loadProfiles();
  if (!profiles) return names;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(profiles)) {
    while (auto* profile = static_cast<HLV_CONTAINER*>(hlvListNext(profiles, &pos)))
      names << uiContainerText(profile, ZQV_FTP_PROFILE_NAME);
    hlvListUnlock(profiles);
  }
  hlvContainerListDestroy(profiles);
  return names;
}

DialogFtpProfiles::DialogFtpProfiles(QWidget* parent) : QDialog(parent) {
  buildForm();
  model_ = new CTableViewModel(this);
  for (const ProfileColumn& column : kProfileColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(ZQV_FTP_PROFILE_NAME, tableView_, ftpProfileDisplay, this);
  model_->SortByKey(kProfileType, Qt::DescendingOrder);
  model_->AddMenuItem(kAdd, "Add ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kEdit, "Edit ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kRemove, "Remove ...", VIEW_MENU_ITEM_ACTION);
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogFtpProfiles::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogFtpProfiles::MenuEvent);
  connect(tableView_, &QTableView::doubleClicked, this, &DialogFtpProfiles::doubleClicked);
  model_->LoadContainerFile(ftpProfileFilePath(), true);
}

void DialogFtpProfiles::buildForm() {
  setObjectName("DialogFtpProfiles");
  setWindowTitle("FTP Profiles");
  resize(664, 277);
  auto* layout = new QVBoxLayout(this);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = uiNamedWidget<QPushButton>("pushButton", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogFtpProfiles::SaveProfiles() {
  HLV_LIST* copies = model_->GetContainerListCopy();
  if (!copies) return;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(copies)) {
    while (auto* profile = static_cast<HLV_CONTAINER*>(hlvListNext(copies, &pos))) resealIfOld(profile);
    hlvListUnlock(copies);
  }
  const QByteArray path = ftpProfileFilePath().toUtf8();
  hlvContainerListFileSave(copies, path.constData());
  hlvContainerListDestroy(copies);
}

void DialogFtpProfiles::MenuEnable(int id, bool* enabled, bool*) {
  const int selected = model_->GetSelectedContainers().size();
  switch (id) {
    case kAdd: *enabled = true; break;
    case kEdit: *enabled = selected == 1; break;
    case kRemove: *enabled = selected >= 1; break;
    default: break;
  }
}

void DialogFtpProfiles::MenuEvent(int id) {
  switch (id) {
    case kAdd: AddProfile(); break;
    case kEdit:
      if (HLV_CONTAINER* row = model_->GetSelectedContainer()) EditProfile(row);
      break;
    case kRemove: RemoveProfiles(); break;
    default: break;
  }
}

void DialogFtpProfiles::doubleClicked(QModelIndex) {
  for (HLV_CONTAINER* row : model_->GetSelectedContainers()) EditProfile(row);
}

void DialogFtpProfiles::AddProfile() {
  DialogFtpProfilesEdit editor(nullptr, this);
  if (editor.exec() != 1 || !editor.result_record()) return;
  HLV_CONTAINER* result = editor.result_record();
  sealPassword(result);
  const QString name = uiContainerText(result, ZQV_FTP_PROFILE_NAME);
  for (HLV_CONTAINER* row : model_->GetContainers())
    if (uiContainerText(row, ZQV_FTP_PROFILE_NAME).compare(name, Qt::CaseInsensitive) == 0) return;
  model_->AddContainer(_hlvContainerDup(result));
  SaveProfiles();
}

void DialogFtpProfiles::EditProfile(HLV_CONTAINER* row) {
  const QByteArray sealed = storedPassword(row).toLatin1();
  QByteArray plain;
  ftpProfilePassword(row, &plain);
  hlvContainerSet(row, ZQV_FTP_PROFILE_PASSWORD, plain.constData());
  hlvMemWipe(plain.data(), static_cast<size_t>(plain.size()));
  DialogFtpProfilesEdit editor(row, this);
  const bool applied = editor.exec() == 1 && editor.result_record();
  // The row holds the plain password no longer, whatever the outcome.
  adminWipeText(row, ZQV_FTP_PROFILE_PASSWORD);
  hlvContainerSet(row, ZQV_FTP_PROFILE_PASSWORD, sealed.constData());
  if (!applied) return;
  HLV_CONTAINER* result = editor.result_record();
  sealPassword(result);
  hlvContainerCopy(row, result);
  model_->UpdateContainer(row);
  SaveProfiles();
}

void DialogFtpProfiles::RemoveProfiles() {
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), "Remove the selected FTP profiles?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  for (HLV_CONTAINER* row : selected) model_->RemoveContainer(row);
  if (!selected.isEmpty()) SaveProfiles();
}
