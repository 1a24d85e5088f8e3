// Signed-in sessions of the shared main window for the self-update, the
// plug-in checks and the link test: message boxes and program starts are
// recorded, the process's end after an installer start comes back to the
// test, and an HTTPS server signed by the farm's authority serves installers.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/https_server.h"

struct RecordedBox {
  QString title, text;
};

class UpdateTest : public SessionTest {
 public:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A sign-in answer's fill granting one lease, which the session takes
  // without asking (its set-up then starts the plug-in check).
  static void oneLease(HLV_CONTAINER* answer);
  // Signs in as the sign-in dialog does, which stops the spinner once the
  // farm has answered; false when the farm refused.
  bool signInAs(const std::string& kxd);
  // Signs in an account whose sign-in answer names this installer stamp.
  void signInWithStamp(const std::string& kxd, const std::string& stamp);
  HttpsTestServer& https() { return *https_; }
  // Lets the farm's file download deliver `content` at `path` (580).
  void serveFile(const std::string& path, const std::string& content);
  // The SHA-256 of the text in hex.
  static std::string sha256(const std::string& text);
  // KsnModDate as stored ("" when absent).
  static std::string storedStamp();
  static void storeStamp(const std::string& stamp);

  QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
  std::vector<RecordedBox> boxes;
  std::vector<QStringList> starts;  // program then arguments
  int processEnds = 0;

 private:
  std::unique_ptr<HttpsTestServer> https_;
};
