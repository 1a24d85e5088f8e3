// The test farm's UDM server: its answers to TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST
// (308), by the record's sub-command (0x10008):
//   1   registration: the client's record comes back as the server's copy,
//       with the farm's Protocol, limits and transfer passphrase (and, for a
//       download, the farm's download state); or a scripted refusal, or no
//       answer at all (the connection closes)
//   2   admission: the next scripted answer (a grant of the candidate or of
//       another UID, a "no" with its back-off and reason, a drop order);
//       without a script every candidate is granted
//   4   state reports, kept in order
//   5   tickles, 9 shutdown notices: counted
//   6   cancellations: the UIDs kept
//   8   the UIDs of the request (comma-separated) that the farm does not
//       know, as the answer's UID
//   11 to 15   the delivery methods' commands, kept
//   16  project status: the next scripted status (1 without a script)
// Any other sub-command is answered with status 2.
//
// The encrypted files are ours: the farm decrypts an upload's Transfer File
// with hlvDecryptFile and its passphrase.
//
// Threads: handlers run on the farm's connection threads; with() takes the
// same mutex. Install it on a TestFarmTlsServer (also the one the manage
// check reaches, when the test points the sync port there).
//
// Test code only: never linked into the programs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testfarm/message_server.h"

struct HLV_CONTAINER;

// One scripted answer to an admission request (2).
struct TestFarmUdmAdmission {
  // kGrantAnother: a grant that names the first other registered record of
  // the candidate's direction, whichever record the client offers.
  enum Kind { kGrant, kNo, kDrop, kGrantAnother };
  Kind kind = kGrant;
  std::string uid;       // the Transfer Id named; "" names the candidate
  uint32_t backoff = 0;  // kNo: seconds before the direction may ask again
  uint32_t reason = 0;   // kNo: UDM_ADMISSION_REASON
};

struct TestFarmUdmAsked {
  std::string uid;  // the candidate's UID
  bool download;
  uint64_t atMs;  // when it came (hlvTickMs64)
};

struct TestFarmUdmReport {
  std::string uid;
  uint32_t state;
  uint64_t size;
  bool cancelled;
};

struct TestFarmUdmState {
  // What registration gives every record.
  uint32_t protocol = 0;
  uint32_t maxUserTransfers = 8;
  uint32_t maxCompTasks = 8;
  std::string passphrase = "farm passphrase";
  uint32_t downloadState = 0;
  uint64_t downloadSize = 4096;
  uint32_t registerStatus = 1;   // a refusal when not 1
  bool closeOnRegister = false;  // no answer: the connection closes

  std::vector<std::string> registrations;            // UIDs in order of arrival
  std::map<std::string, std::shared_ptr<HLV_CONTAINER>> registered;  // UID -> server's copy
  std::deque<TestFarmUdmAdmission> admissions;       // next answers to 2
  bool holdAdmissions = false;  // answer every 2 "no" (back-off 0), unrecorded, without using the script
  std::vector<TestFarmUdmAsked> asked;               // admission requests (not while held)
  std::vector<TestFarmUdmReport> reports;
  std::vector<std::string> cancels;
  std::set<std::string> unknown;              // UIDs that 8 names as unknown
  std::deque<std::set<std::string>> unknownScript;  // the next questions' unknown UIDs, before `unknown`
  bool forgetAll = false;                     // 8 names every UID it is asked about
  std::vector<std::string> listQuestions;     // 8: the UID text of each request
  std::vector<std::pair<std::string, uint32_t>> commands;  // 11 to 15
  std::deque<uint32_t> projectStatus;         // next answers to 16
  uint64_t projectSize = 0;                   // with flag 0x800000 when set
  size_t projectQuestions = 0;
  size_t tickles = 0;
  size_t shutdowns = 0;

  // The reports of one UID, their states in order.
  std::vector<uint32_t> statesOf(const std::string& uid) const;
  size_t registrationsOf(const std::string& uid) const;
};

class TestFarmUdm {
 public:
  // Answers 308 on the server.
  explicit TestFarmUdm(TestFarmServer& server);

  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return fn(shared_->state);
  }

 private:
  struct Shared {
    std::mutex mutex;
    TestFarmUdmState state;
  };
  std::shared_ptr<Shared> shared_;
};

// The kxd stand-in of testfarm/tools (a shell script).
std::string testFarmKxdPath();
