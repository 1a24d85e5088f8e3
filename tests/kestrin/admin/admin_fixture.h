// The farm administration windows against the loopback farm: each test
// signs the shared main window in with an account of its own, whose sign-in
// answer carries the session flags, render queues, pools and VM profiles the
// test names. Message boxes and text questions are answered by the fixture
// and recorded; the processor benchmark runs for about a second per run.
#pragma once

#include <QMessageBox>
#include <QString>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "halvex/container/container.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/session/session_fixture.h"

// What a test's sign-in answer grants.
struct AdminAccount {
  uint32_t flags = 0;      // the answer's flag word (0x80: pool management)
  uint32_t queueMask = 0;  // enabled render queues
  // Render pools: name and comma-separated members.
  std::vector<std::pair<std::string, std::string>> pools;
  bool hasVmProfiles = false;
  std::vector<TestFarmRecord> vmProfiles;
};
constexpr uint32_t kPoolManagementFlag = 0x80;
// The one lease every test account has.
constexpr const char* kAdminLease = "lease-admin";

struct SeenBox {
  QMessageBox::Icon icon;
  QString title, text;
};

class AdminTest : public SessionTest {
 public:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Adds the account and signs it in; the test fails when the farm refuses.
  void signInAs(const std::string& kxd, const AdminAccount& account = {});
  // The farm's nodes of the signed-in studio (under the id the session
  // sends) and its PPI table.
  void setFarmNodes(std::vector<TestFarmRecord> nodes);
  void setPpiTable(std::vector<TestFarmRecord> nodes);
  // The requests of that type the farm received, decoded, in order.
  std::vector<hlvContainerPtr> requestsOf(uint32_t type);
  size_t countOf(uint32_t type);

  // Message boxes seen, answered with `boxAnswer` when it is one of their
  // buttons, else with their first.
  std::vector<SeenBox> boxes;
  QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;
  // Text questions asked (their labels), answered in turn (confirmed, text);
  // cancelled when none is left.
  std::vector<QString> textQuestions;
  std::deque<std::pair<bool, QString>> textAnswers;
};

// The benchmark's timed run from now on (one thread; 1 s at every SetUp).
void setBenchmarkRunSeconds(int seconds);
// The index the benchmark threads' ratings since the last reset make (what
// the run that rated them returns).
void resetBenchmarkRatings();
uint32_t benchmarkIndexOfRatings();

// A record with those objects, kept by the farm.
TestFarmRecord farmRecord(std::initializer_list<std::pair<HLV_CONTAINER_OID, TestFarmValue>> objects);
// The text of a string object of a decoded request ("" when unset).
std::string requestText(HLV_CONTAINER* request, HLV_CONTAINER_OID oid);
