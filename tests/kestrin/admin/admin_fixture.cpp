#include "tests/kestrin/admin/admin_fixture.h"

#include <mutex>

#include "kestrin/admin/admin_dialogs.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/session/shell_values.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"

namespace {

std::mutex g_ratingsMutex;
double g_ratings = 0;

void observeRating(double rating, void*) {
  std::lock_guard<std::mutex> lock(g_ratingsMutex);
  g_ratings += rating;
}

QMessageBox::StandardButton firstOf(QMessageBox::StandardButtons buttons) {
  for (int bit = 0; bit < 32; ++bit)
    if (buttons & (1u << bit)) return static_cast<QMessageBox::StandardButton>(1u << bit);
  return QMessageBox::Ok;
}

}  // namespace

void setBenchmarkRunSeconds(int seconds) {
  const PpiBenchmarkTuning tuning{0.05, seconds, 2, observeRating, nullptr};
  ppiBenchmarkSetTuning(&tuning);
}

void resetBenchmarkRatings() {
  std::lock_guard<std::mutex> lock(g_ratingsMutex);
  g_ratings = 0;
}

uint32_t benchmarkIndexOfRatings() {
  std::lock_guard<std::mutex> lock(g_ratingsMutex);
  return ppiIndexFromTotal(g_ratings);
}

void AdminTest::SetUpTestSuite() {
  SessionTest::SetUpTestSuite();
  adminRegisterDialogs();
}

void AdminTest::SetUp() {
  SessionTest::SetUp();
  uiSetMessageBoxHook([this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons) {
    boxes.push_back({icon, title, text});
    return (buttons & boxAnswer) ? boxAnswer : firstOf(buttons);
  });
  uiSetTextInputHook([this](QWidget*, const QString&, const QString& label, QString& text) {
    textQuestions.push_back(label);
    if (textAnswers.empty()) return false;
    auto [confirmed, typed] = textAnswers.front();
    textAnswers.pop_front();
    text = typed;
    return confirmed;
  });
  setBenchmarkRunSeconds(1);
  resetBenchmarkRatings();
}

void AdminTest::TearDown() {
  SessionTest::TearDown();
  uiSetMessageBoxHook(nullptr);
  uiSetTextInputHook(nullptr);
}

void AdminTest::signInAs(const std::string& kxd, const AdminAccount& account) {
  addAccount(kxd, [account](HLV_CONTAINER* answer) {
    testFarmSet(answer, ZQV_LOGIN_ANSWER_FLAGS, account.flags);
    testFarmSet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK, account.queueMask);
    std::vector<TestFarmRecord> pools;
    for (const auto& [name, members] : account.pools)
      pools.push_back(farmRecord({{RENDER_POOL_NAME, name.c_str()}, {RENDER_POOL_MEMBERS, members.c_str()}}));
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS, pools);
    if (account.hasVmProfiles) testFarmSetTable(answer, ZQV_LOGIN_ANSWER_VM_PROFILES, account.vmProfiles);
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES, {farmRecord({{LEASE_ID, kAdminLease}})});
  });
  ASSERT_TRUE(signIn(kxd));
  // As the sign-in dialog does when the farm answers.
  if (g_spinner) g_spinner->stop();
}

void AdminTest::setFarmNodes(std::vector<TestFarmRecord> nodes) {
  const std::string cid = g_sessionCid.toStdString();
  service().with([&](TestFarmServiceState& state) { state.nodes[cid] = std::move(nodes); });
}

void AdminTest::setPpiTable(std::vector<TestFarmRecord> nodes) {
  service().with([&](TestFarmServiceState& state) { state.ppi = std::move(nodes); });
}

std::vector<hlvContainerPtr> AdminTest::requestsOf(uint32_t type) {
  std::vector<hlvContainerPtr> requests;
  for (const TestFarmRequest& request : farm().received())
    if (request.header.type == type) requests.emplace_back(request.container());
  return requests;
}

size_t AdminTest::countOf(uint32_t type) {
  size_t count = 0;
  for (const TestFarmRequest& request : farm().received()) count += request.header.type == type;
  return count;
}

TestFarmRecord farmRecord(std::initializer_list<std::pair<HLV_CONTAINER_OID, TestFarmValue>> objects) {
  return testFarmRecord(testFarmMake(objects));
}

std::string requestText(HLV_CONTAINER* request, HLV_CONTAINER_OID oid) { return hlvContainerGetText(request, oid); }
