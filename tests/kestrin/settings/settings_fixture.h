// The settings dialogs' tests: each gets a fresh base folder (registry,
// settings, configuration and temporary folders), a TLS test farm that the
// session points at (a borrowed stand-in session: requests open their own
// connections to its host and port), the demo studio's ids as the session's,
// message boxes recorded and answered Ok, and file pickers answered from a
// queue. Waits are scaled down 1000 times.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;

struct SeenBox {
  QString title, text;
};

class SettingsTest : public HomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestFarmTlsServer& farm() { return *farm_; }
  TestFarmService& service() { return *service_; }
  std::string folder(const std::string& name) const { return home() + "/" + name; }
  // The requests of that type the farm received (the caller frees them).
  std::vector<HLV_CONTAINER*> received(uint32_t type);
  // Withdraws the session and every session permission.
  void signOut();
  // Writes a PNG of that size; its path.
  std::string writePng(const std::string& name, int width, int height);

  std::vector<SeenBox> boxes;
  // What the next pickers answer ("" cancels); the start paths they were given.
  std::deque<QString> pickerAnswers;
  QStringList pickerStarts;

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
};

// A click on the push button with that object name below the dialog.
void clickNamed(QWidget* dialog, const char* name);
