// "FTP Profiles": the client's FTP servers for image delivery, kept in
// "ftp_profile_list.dat" of the configuration folder (a container list file,
// one profile record after another, in the order they were added; rewritten
// whole, owner only, after every change). The dialog lists, adds, edits and
// removes them; job submission reads the file through the two static
// functions and ftpProfileOpened.
//
// Passwords: stored sealed under this user's own key (the stored logins'
// key, kestrin/shell/sign_in/stored_login.h), never in the clear. Records of
// older clients, encrypted under the built-in passphrase, still open and
// are sealed again at the next save. A row holds the plain password only
// while its editor is open.
//
// Threads: GUI thread; the static functions load the file anew on any thread.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include "halvex/container/container.h"

class CTableViewModel;
#include <QModelIndex>
class QTableView;

// The profile file's path.
QString ftpProfileFilePath();
// The profile's password in plain text: opened from the stored (sealed)
// text; false when it opens under neither the key nor the old passphrase.
bool ftpProfilePassword(HLV_CONTAINER* profile, QByteArray* plain);
// A copy of the profile of that name (as FindProfile) with its password in
// plain text in 0x70004 (cleared when it does not open), for job submission;
// null when none. The caller frees it.
HLV_CONTAINER* ftpProfileOpened(const QString& name);

class DialogFtpProfiles : public QDialog {
  Q_OBJECT
 public:
  explicit DialogFtpProfiles(QWidget* parent = nullptr);

  // The first profile whose name matches without regard to ASCII case, as
  // stored (its password sealed), or null; the caller frees it.
  static HLV_CONTAINER* FindProfile(QString name);
  // Every profile's name in file order; empty when the file does not load.
  static QStringList ProfileNames();

  CTableViewModel* model() const { return model_; }

  void AddProfile();
  void EditProfile(HLV_CONTAINER* row);
  void RemoveProfiles();

 public slots:
  void MenuEnable(int id, bool* enabled, bool* shown);
  void MenuEvent(int id);
  void doubleClicked(QModelIndex index);

 private:
  void buildForm();
  void SaveProfiles();

  QTableView* tableView_ = nullptr;
  CTableViewModel* model_ = nullptr;
};
