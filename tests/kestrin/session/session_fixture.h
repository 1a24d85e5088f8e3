// Sign-ins of the shared main window against the loopback farm: each test
// signs in with an account of its own (the cloud API keeps one heartbeat,
// push channel and job-queue watch per user id for the whole process), and
// hands the session and the answer to the window as the sign-in dialog does.
// The farm answers with what the test adds to the answer; a QUIC test server
// beside it serves the sessions that ask for QUIC. Time runs 100 times
// faster (heartbeat pauses, push retries).
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/test_env.h"

class MainWindow;
class QuicTestServer;
struct HLV_CONTAINER;
struct HLV_SSL;

// The objects a test adds to its sign-in answer.
using SessionAnswerFill = std::function<void(HLV_CONTAINER* answer)>;

// The user ids as the session sends them.
std::string upperCase(const std::string& text);

// Whether the account's asio control is stored or starting.
bool asioControlStarted(const std::string& kxd);

// Which tab actions fired since the process started, by tab title.
int tabActionsFired(const std::string& title);

class SessionTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  MainWindow* window();
  TestFarmService& service() { return *service_; }
  TestFarmTlsServer& farm() { return *farm_; }
  QuicTestServer& quic() { return *quic_; }
  SessionTest();
  ~SessionTest() override;

  // A render account of this farm for the user id (the user name is the
  // same); its sign-in answers carry the fill's objects.
  void addAccount(const std::string& kxd, SessionAnswerFill fill = nullptr);
  // Signs the account in and hands the session and answer to the window's
  // ConnectionEstablisedSlot; false when the farm refused.
  bool signIn(const std::string& kxd);
  // The 353s the farm received for the user id, and its heartbeats.
  size_t disconnectsOf(const std::string& kxd);
  uint32_t heartbeatsOf(const std::string& kxd);
  // The messages of a type the farm received naming the user id anywhere
  // in their text objects (push registrations).
  size_t requestsNaming(uint32_t type, const std::string& kxd);
  // Signs out and waits for the close thread and its slot.
  void signOut();
  // Starts another farm, which later accounts, sign-ins and the counts
  // above use; the earlier one stays up until the test ends.
  void moveToAnotherFarm();
  TestFarmService& earlierService() { return *earlierService_; }
  TestFarmTlsServer& earlierFarm() { return *earlierFarm_; }
  // How many times the window's slot after the close thread has run in
  // this test.
  int closesSeen() const { return closesSeen_; }

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
  std::unique_ptr<QuicTestServer> quic_;
  std::unique_ptr<TestFarmTlsServer> earlierFarm_;
  std::unique_ptr<TestFarmService> earlierService_;
  TempDir bundle_;
  QObject closeWatch_;
  int closesSeen_ = 0;

  // The TLS settings trust the QUIC server and every farm of the test.
  void trustFarms();
};
