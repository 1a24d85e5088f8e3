// The sign-in tests share one main window (its destructor ends the
// process) and each get: a TLS test farm with its service, trusted, on the
// login port; the dialog's service address pointing at it; a fresh base
// folder (application, settings and registry) for stored logins; waits
// scaled down; message boxes recorded and answered through the seam; and a
// stand-in for the main window's sign-in slots.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;
struct HLV_SSL;
class DialogConnect;

// Receives what the sign-in dialog hands its parent, as the main window's
// session set-up would: it keeps a copy of each login and answer, and closes
// the sessions and frees the answers it is given.
class SignInReceiver : public QWidget {
  Q_OBJECT
 public:
  ~SignInReceiver() override;
  std::vector<HLV_CONTAINER*> logins;  // copies of the records announced
  std::vector<HLV_CONTAINER*> established, failed;  // copies of the answers
  int sessions = 0;  // sessions handed over
 public slots:
  void ConnectionStartingSlot(HLV_CONTAINER* login);
  void ConnectionEstablisedSlot(HLV_SSL* session, HLV_CONTAINER* answer);
  void ConnectionFailedlot(HLV_CONTAINER* answer);
};

// Takes the web addresses the client opens, in place of the browser, for
// its life.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher();
  ~UrlCatcher() override;
  QStringList opened;
 public slots:
  void open(const QUrl& url);
};

struct RecordedBox {
  QMessageBox::Icon icon;
  QString title, text;
};

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestFarmTlsServer& farm() { return *farm_; }
  TestFarmService& service() { return *service_; }
  // A folder of the base folder ("" the base folder itself).
  std::string base(const std::string& name = "") const;
  // The requests of that type the farm received, in order (the caller frees
  // the payloads).
  std::vector<HLV_CONTAINER*> received(uint32_t type);
  size_t receivedCount(uint32_t type);
  // Presses "Login" and waits until the dialog's answer slot has run.
  void loginAndWait(DialogConnect& dialog);
  // An account of the farm with that user name and password.
  void addAccount(const std::string& user, const std::string& password);

  std::vector<RecordedBox> boxes;
  QMessageBox::StandardButton questionAnswer = QMessageBox::No;
  SignInReceiver receiver;

 private:
  std::unique_ptr<TempDir> home_;
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
  QString savedAppData_, savedSettings_;
  uint32_t savedFlags_ = 0;
};
