// The upload manager against the whole loopback farm at once: the TLS
// message farm with its service and UDM server (sync_env.h), the QUIC test
// server with the farm's content-addressed side and its smart-sync answer,
// and, for the asio road, the farm's transfer controller; one CA bundle
// trusts them all. The manager runs for each test; an accepted job is put
// on the upload list as a submission leaves it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testfarm/asio/control/control_test_server.h"
#include "testfarm/quic/quic_cas_farm.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/cloudapi/project_sync/sync_env.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;

// What a test job is made of besides its upload flags.
struct UploadJob {
  uint32_t flags = 0;       // upload flags of the approval
  uint32_t flags3 = 0;      // job Flags3
  uint32_t jobFlags = 0;    // job Flags
  uint32_t flags2 = 0;      // job Flags2
  std::string projectName;  // when set, the job's project folder (a server project's name)
  uint32_t attempts = 0;    // attempts made already
  std::string kxd = "artist";
  bool withJob = true;      // the approval holds the job record
  bool withOperation = true;
  bool inTempFolder = true;  // the project lies below the client's temporary folder
  std::vector<std::pair<std::string, std::string>> files = {{"scene.ma", "scene"}, {"tex/wood.png", "wood"}};
};

// One accepted job as the test made it.
struct UploadedJob {
  std::string qid, jobId, folder, operation;
};

class UploadTest : public SyncFarmTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Makes the job's project folder, its job record and operation, and puts
  // its approval on the upload list (unless hold is set: then only returns
  // the approval through *approval, for the caller to place).
  UploadedJob accept(const UploadJob& job, HLV_CONTAINER** approval = nullptr);

  // Job states the farm was told for the QID: over the message connection (255)
  // and over QUIC (POST_JSON 255).
  std::vector<uint32_t> states(const std::string& qid);
  std::vector<uint32_t> quicStates(const std::string& qid);
  // The farm has seen the operation given up.
  bool operationEnded(const std::string& operation);
  // Every upload has ended (nothing waiting, no task running).
  static bool idle();
  // The cloud API log as written since the test began (the log file lives
  // as long as the process: a repeated run must not count earlier lines).
  static std::string cloudLog();

  // The farm's transfer controller and an asio control of the account on
  // it (ended with the test).
  void startAsioControl(const std::string& kxd);

  // The QUIC side's answer to the smart-sync question.
  std::atomic<uint32_t> quicSmartStatus_{1};
  std::atomic<bool> quicSmartSilent_{false};
  std::unique_ptr<QuicTestServer> quic_;
  std::unique_ptr<QuicCasFarm> cas_;
  std::unique_ptr<ControlTestServer> control_;
  // Paths the test made in the temporary folder, removed at its end.
  std::vector<std::string> tempProjects_;

 private:
  static inline TempDir* certificates_ = nullptr;
  static inline size_t logStart_ = 0;
  TempDir bundle_;
  TempDir projects_;
  std::vector<std::string> controls_;
  int jobs_ = 0;
};

inline constexpr const char* kSmartServerPath = "/farm/projects/smart";
