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
// The packet stream (UDM_PACKET 337 and 338) on the same port (frames
// without the message magic) and on every server given to servePackets
// (the stream port of Protocol 1):
//   337  the payload goes to the UID's file in the farm's folder at its
//        number's offset; the reply carries the progress text and a rate
//   338  a number inside the granted file is answered with its bytes (user
//        value the file's size); one beyond it with "out of range" (flag
//        bit 1); a request with flag bit 0 (the client is done) with "done"
//        (user value 0, flag bit 0)
// Faults are scripted in TestFarmUdmStreamScript. A download's file is the
// served file of its Source Path (serve), granted with its size.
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

#include <condition_variable>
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
class TempDir;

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

// One packet the farm received, in order (at most packetLimit kept).
struct TestFarmUdmPacketSeen {
  std::string uid;
  uint32_t type;  // 337 or 338
  uint32_t number;
  uint32_t flags;
  uint32_t length;  // payload bytes
  std::string text;
  uint64_t user;
};

// Faults of the packet side; ordinals count the packets of both types from
// 1 over the farm's life.
struct TestFarmUdmStreamScript {
  uint64_t dropAt = 0;   // the connection closes instead of answering this packet
  uint64_t stallAt = 0;  // this packet is not answered: the connection is held until the client drops it
  bool swapPairs = false;           // 338: an even number n is answered with n + 1 and n + 1 with n
  uint32_t emptyReplies = 0;        // 338: the next in-range requests get the size but no bytes
  uint32_t doneFrom = UINT32_MAX;   // 338: numbers from here on are answered "done"
  uint32_t answerDelayMs = 0;       // every answer waits this long (a slow network)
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
  // Applied to the server's copy at registration (the fields an external
  // delivery method needs: FTP account, Aspera connection, templates).
  std::function<void(HLV_CONTAINER*)> decorate;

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
  bool forgetArrived = false;                 // 8 also names the uploads whose every byte arrived
  std::vector<std::string> listQuestions;     // 8: the UID text of each request
  std::vector<std::pair<std::string, uint32_t>> commands;  // 11 to 15
  // The last record of each UID and sub-command (11 to 15) as it came.
  std::map<std::pair<std::string, uint32_t>, std::shared_ptr<HLV_CONTAINER>> commandRecords;
  std::deque<uint32_t> projectStatus;         // next answers to 16
  uint64_t projectSize = 0;                   // with flag 0x800000 when set
  size_t projectQuestions = 0;
  size_t tickles = 0;
  size_t shutdowns = 0;

  // Packet streams.
  uint32_t maxTransferStreams = 4;            // given at registration
  std::map<std::string, std::string> served;  // Source Path -> local file a download gets
  std::map<std::string, std::string> granted; // download UID -> local file served
  std::map<std::string, std::string> uploads; // upload UID -> the farm's file of its packets
  // Downloads whose client said it is done (a 338 with flag bit 0), each
  // once, in order; downloadDone hears of each with the server's copy of its
  // record, on the connection's thread, outside the UDM lock.
  std::vector<std::string> downloadsDone;
  std::function<void(HLV_CONTAINER*)> downloadDone;
  TestFarmUdmStreamScript script;
  uint64_t packetsSeen = 0;
  size_t packetLimit = 100000;
  std::vector<TestFarmUdmPacketSeen> packets;

  // The packets of one UID and type, their numbers in order of arrival.
  std::vector<uint32_t> numbersOf(const std::string& uid, uint32_t type) const;

  // The reports of one UID, their states in order.
  std::vector<uint32_t> statesOf(const std::string& uid) const;
  size_t registrationsOf(const std::string& uid) const;
};

class TestFarmUdm {
 public:
  // Answers 308 on the server.
  explicit TestFarmUdm(TestFarmServer& server);

  // The packet stream also on that server (it must outlive neither this
  // object nor its farm: the handler holds a weak reference).
  void servePackets(TestFarmServer& server);

  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return fn(shared_->state);
  }

 private:
  struct Shared {
    std::mutex mutex;
    TestFarmUdmState state;
    std::unique_ptr<TempDir> folder;  // the uploads' files
    // Upload payloads still being written, by farm file, and the payload
    // bytes that arrived per upload UID.
    std::map<std::string, uint32_t> landing;
    std::map<std::string, uint64_t> arrived;
    std::condition_variable landed;
  };
  static bool packet(Shared& shared, TestFarmConnection& connection, const uint8_t* first);
  std::shared_ptr<Shared> shared_;
};

// The demo farm's UDM server: an upload is forgotten once every byte of it
// arrived (8 names it), as the service forgets one it has taken in, so that
// the client's job upload ends.
void testFarmUdmSeedDemo(TestFarmUdmState& state);

// The demo farm's UDM server tells the service of each slice download the
// client ended, as the service records it (testFarmDemoSliceDownloaded).
// The service outlives the UDM server.
class TestFarmService;
void testFarmUdmReportDemoDownloads(TestFarmUdm& udm, TestFarmService& service);

// The service's files (TestFarmServiceState::files: server path -> bytes)
// as UDM downloads: serve() writes each file it has not written yet, or
// whose bytes changed, to a file of its own folder and names that in the
// UDM state's `served` under the server path. Runs under the service's
// lock (the demo render's after-step), then takes the UDM server's.
class TestFarmUdmFiles {
 public:
  explicit TestFarmUdmFiles(TestFarmUdm& udm);
  ~TestFarmUdmFiles();
  TestFarmUdmFiles(const TestFarmUdmFiles&) = delete;
  TestFarmUdmFiles& operator=(const TestFarmUdmFiles&) = delete;
  void serve(const std::map<std::string, std::string>& files);

 private:
  TestFarmUdm& udm_;
  std::unique_ptr<TempDir> folder_;
  std::map<std::string, std::string> written_;  // server path -> the bytes written
  uint64_t count_ = 0;
};

// The kxd stand-in of testfarm/tools (a shell script).
std::string testFarmKxdPath();
// Another stand-in of testfarm/tools by name (ascp, java, curl).
std::string testFarmToolPath(const std::string& name);
// CRC-32 of a file, read in large blocks (0 when it cannot be read).
uint32_t testFarmFileCrc(const std::string& path);
