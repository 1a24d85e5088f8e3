// "Render Farm Sign In": studio, user and password, the "Login" request on
// its own thread, and what the answer means to the user. The main window
// opens it modally; the automatic sign-in makes one that is never shown and
// uses only its threads and ConnectionSlot (sign_in.h).
//
// Threads: made, used and destroyed on the GUI thread; the workers'
// signals arrive queued. The destructor waits for every worker.
//
// Ownership: the login record handed to ConnectionStartedSignal stays the
// thread's (the receiver only reads it). ConnectionEstablisedSignal passes
// the session and the answer to its receiver, ConnectionFailedSignal the
// answer; with no receiver connected the dialog closes and frees them.
// The three signals go to the parent's ConnectionStartingSlot,
// ConnectionEstablisedSlot and ConnectionFailedlot, those of them it has.
#pragma once

#include <QDialog>
#include <QString>
#include <sys/types.h>

#include "kestrin/shell/sign_in/sign_in_threads.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class DialogConnect : public QDialog {
  Q_OBJECT
 public:
  explicit DialogConnect(QWidget* parent);
  ~DialogConnect() override;

  ConnectionThread& connectionThread() { return connectionThread_; }
  AutoConnectThread& autoConnectThread() { return autoConnectThread_; }
  GetDemoAccountThread& demoAccountThread() { return demoAccountThread_; }

  // The success path of ConnectionSlot: keeps the per-connection login,
  // hides the dialog, hands session and answer on and accepts.
  void ConnectionAccepted(HLV_CONTAINER* answer, HLV_SSL* session);

 signals:
  void ConnectionStartedSignal(HLV_CONTAINER* login);
  void ConnectionEstablisedSignal(HLV_SSL* session, HLV_CONTAINER* answer);
  void ConnectionFailedSignal(HLV_CONTAINER* answer);

 public slots:
  void currentIndexChanged(QString name);
  void highlighted(QString name);
  void on_pushButtonConnect_clicked();
  void ConnectionSlot(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail, HLV_SSL* session);
  void on_pushButtonPasswordReset_clicked();
  void on_studioNameEditingFinished();
  void on_studioNameEditingChanged(QString text);
  void GetDemoAccountSlot(HLV_CONTAINER* answer);
  void on_pushButtonAdmin_clicked();
  void on_pushButtonUser_clicked();

 private:
  void buildForm();
  void fillConnections();
  void fillFromStoredLogin();
  void connectSignals();
  void connectToParent();
  void showPicture(const QString& resource);
  void showFarmLogo(const QString& farmName);
  void setModeLook(bool mainAccount);
  // Status 9, 10 and 141 and the rest: the user is told; true when the
  // answer still signs in (141 with the update declined).
  bool explainFarmOffline(HLV_CONTAINER* answer, u_int detail);
  bool explainVersion(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail);
  void startDemoRequest();

  struct Form {
    QLabel* labelLogo;
    QFrame *lineAbovePbs, *lineBelowIcon;
    QPushButton *pushButtonAdmin, *pushButtonUser;
    QLabel* labelConnections;
    QComboBox* comboBoxRenderFarmServiceUrl;
    QLabel *labelStudioAccount, *labelUsername, *labelPassword;
    QLineEdit *lineEditStudioAccount, *lineEditUsername, *lineEditPassword;
    QPushButton *pushButtonPasswordReset, *pushButtonConnect;
  };
  Form* ui = nullptr;
  ConnectionThread connectionThread_;
  QString boxTitle_;  // never filled: the dialog's boxes have no title
  GetDemoAccountThread demoAccountThread_;
  AutoConnectThread autoConnectThread_;
};
