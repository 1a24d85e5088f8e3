// The test farm's service: what the render-farm server answers to the
// cloud API's requests, over a small studio of its own (accounts, leases,
// nodes, jobs, operations, job profiles, files, archives, synced projects).
// Installed on a TestFarmTlsServer it answers every message type of its
// units; tests read and script the studio through with().
//
// Units: each file of this folder answers one group of message types and
// lists them as rows {message type, handler} in its row function; the
// service installs the rows of every function in kUnits (service.cpp). A new
// message joins its unit's rows; a new group adds a file and one line there.
//
// Threads: handlers run on the farm's connection threads, one at a time
// (the service's mutex); with() takes the same mutex. The state outlives the
// server's handlers whatever the destruction order.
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
#include <span>
#include <string>
#include <vector>

#include "testfarm/message_server.h"

struct HLV_CONTAINER;

// A record kept by the farm (freed with hlvContainerFree when the last owner lets go).
using TestFarmRecord = std::shared_ptr<HLV_CONTAINER>;
TestFarmRecord testFarmRecord(HLV_CONTAINER* container);

struct TestFarmJob {
  uint32_t state = 0;            // 297, 255
  uint32_t stateFlags = 0;       // 297: its flags (1: the active frames cancelled)
  std::vector<uint32_t> states;  // 255: every state reported, in order
  uint32_t priority = 0;         // 298
  uint32_t restarts = 0;         // 47
  std::string restartedSlices;   // 60
  bool statisticsReported = false;  // 261
};

// A job the demo farm's render simulation moves (demo_render.h).
struct TestFarmDemoJob {
  std::string name;          // its job id
  uint32_t state = 0;        // a job state
  uint32_t renderState = 0;  // a render state while in the render queue
  uint32_t frames = 0;
  uint32_t done = 0;         // slices rendered
  // Rendered slices the client asked for (269) whose download is under way,
  // and those whose download the client finished.
  std::set<uint32_t> pending, downloaded;
  TestFarmRecord record;     // the job record it was submitted with (none for a seeded job)
};

struct TestFarmOperation {
  std::string host;
  uint32_t port = 0;
  std::string qid;
  uint32_t polls = 0;
  bool finished = false;   // the farm's side: answered with the done flag from now on
  bool cancelled = false;  // the client gave it up
};

// A picture the farm answers for a job's progressive image or tile preview.
struct TestFarmPicture {
  std::string name;      // 322: the file name; 324: the file-name suffix
  std::string bytes;     // the image file's bytes
  uint32_t delayMs = 0;  // pause before answering
};

// Synced-project conversations (sync_profiles.cpp): statuses to answer and
// what the farm was sent. Profiles themselves live in `syncs`.
struct TestFarmSyncProfiles {
  uint32_t createStatus = 1;   // 277
  uint32_t startStatus = 1;    // 286
  bool noSignatureList = false;  // 279 answers the profile without its list
  uint32_t smartStatus = 1;    // 459: the answer's Status
  std::vector<uint32_t> smartStatuses;  // 459: answered first, one each, before smartStatus
  uint32_t smartSilent = 0;    // 459: this many next questions get an answer without a record
  std::string smartServerPath = "\\\\farm\\smart";  // 459: the answer's ServerPath
  uint32_t nextSid = 1;
  std::vector<TestFarmRecord> smartRequests;     // 459 as sent
  std::vector<TestFarmRecord> signatureUpdates;  // 290: the lists sent (SignatureBuffer)
  std::vector<TestFarmRecord> completions;       // 278 and 287: the profiles sent
};

// The studio's job history (archives.cpp): the rows its searches find (all
// of them, in order: the farm does not filter), the lease titles and
// submitters of the field lists (284, texts joined with ","), every 284 and
// 497 as received, the report records that 270 answers by history key (a
// key without one gets a record naming it), and
// scripted faults: a query (497 phase 0) that gets no answer, and the fetch
// batches (1 for the first fetch of a search) answered without a record.
struct TestFarmHistory {
  std::vector<TestFarmRecord> rows;
  std::string leaseTitles, submitters;
  std::map<std::string, TestFarmRecord> reports;
  std::set<std::string> missingReports;  // 270 answers these without a record
  std::vector<TestFarmRecord> fieldRequests, searches;
  bool queryFails = false;
  std::set<uint32_t> failedFetches;
  uint32_t fetchDelayMs = 0;  // pause before answering each fetch
  uint32_t searchCount = 0;   // queries answered; names each search's context
  uint32_t fetchCount = 0;    // fetches of the current search
  uint32_t contextMismatches = 0;  // fetches that sent another context back
  std::map<std::string, TestFarmRecord> byKey;  // the rows of the current search
};

// Scene analysis (583, 582). 583 lists `profiles` (an empty list answers
// without a payload, which the client reads as no list) after listDelayMs;
// listRequests keeps each request as received. 582 keeps every JSON text
// as received and answers a "create" with the next scripted text of
// createAnswers, else {"status": 1, "key": "analysis-<n>", "serverPath":
// "analysis/<n>/<file name>", "userPath": the request's}; "remove" drops
// the profile of that key; other operations are answered {"status": 1}.
struct TestFarmAnalysis {
  std::vector<TestFarmRecord> profiles;
  uint32_t listDelayMs = 0;
  std::vector<TestFarmRecord> listRequests;
  std::vector<std::string> operations;
  std::deque<std::string> createAnswers;
  uint32_t nextKey = 1;
};

struct TestFarmServiceState {
  // The demo studio every farm starts with.
  std::string cid = "studio-1";
  std::string kxd = "artist";
  std::string lid = "lease-1";

  std::map<std::string, TestFarmJob> jobs;  // by the job id or QID a request names
  std::set<std::string> cancelled;          // QIDs cancelled by 257
  std::vector<std::string> cancelRequests;  // 257 as sent: "QIDs|second text"
  std::string renderOrder;                  // 362
  std::set<std::string> renderOrderCleared; // studios of 367
  std::vector<std::string> jobEventMessages;  // 520: "n1 n2 text1 text2"
  std::vector<std::string> disconnects;       // 353: "cid kxd"

  // Job submissions (250): every request as received; the status answered
  // (1 approves with the request record itself as answer); for a job
  // submitted for another customer the account the approval names.
  std::vector<TestFarmRecord> submissions;
  uint32_t submitStatus = 1;
  // Statuses for the next submissions, taken in turn before submitStatus;
  // 0 approves without a record, which the client cannot use.
  std::deque<uint32_t> submitStatuses;
  // Fills in the approval (the upload flags, targets and secrets of the
  // upload the farm chose) before it goes out.
  std::function<void(HLV_CONTAINER* approval)> approve;
  struct Customer {
    std::string cid = "customer-1", kxd = "customer-artist", lid = "customer-lease", user = "Customer User";
  } customer;

  std::map<std::string, TestFarmOperation> operations;  // by operation id
  uint32_t nextOperation = 1;

  std::map<std::string, std::vector<std::string>> projects;  // CID -> project names (299, 1)
  std::map<std::string, TestFarmRecord> profiles;  // "cid|project" -> profile table holder (299, 6)
  std::map<std::string, TestFarmRecord> projectStatus;  // job id -> status record (215)

  std::map<std::string, std::string> files;         // server path -> content (580)
  std::map<std::string, TestFarmRecord> accounts;   // KXD -> RENDER_ACCOUNT
  std::map<std::string, std::vector<TestFarmRecord>> leases, activity, ftpUsers, nodes, archives,
      syncs;                                         // by CID
  // Smart-cache folders (460, UDM_SYNC_HEAD rows) by CID, with the cache
  // days and the server time the answer carries (0: the farm's clock); the
  // keys 461 was sent (its Key text, as sent), which it removes from them.
  std::map<std::string, std::vector<TestFarmRecord>> smartSyncs;
  uint32_t smartCacheDays = 0, smartServerTime = 0;
  std::vector<std::string> smartRemovals;
  // The file records 363 answers for an archive's job id; without an entry,
  // two files named after the job.
  std::map<std::string, std::vector<TestFarmRecord>> archiveFiles;
  std::map<std::string, std::vector<TestFarmRecord>> userPlugins;  // KXD -> 342's list
  uint32_t ftpTestResult = 1;  // 311's answer (0x10014): 1 success, 2 authentication, ...
  std::vector<TestFarmRecord> ppi, plugins;
  // 457: the package of a plug-in's server key (file list text, archive
  // bytes); a key without one is answered with an empty record.
  struct PluginPackage {
    std::string fileList, archive;
  };
  std::map<std::string, PluginPackage> pluginPackages;
  uint32_t pluginPackageDelayMs = 0;  // pause before answering 457
  // 300: the render rate answered, copied, when set (else the farm's own).
  TestFarmRecord renderRate;
  std::map<std::string, std::pair<double, double>> bandwidth;  // CID -> (up, down), 227
  std::vector<uint32_t> speedTests;  // 310: the flags of every probe
  bool speedTestSilent = false;      // 310 answered without a record
  std::map<std::string, std::string> downloadClients;          // CID -> "node|path", 302
  TestFarmSyncProfiles syncProfiles;                           // 277-290, 459
  // Branding (500, 501): the studio's client record by CID, and every record sent.
  std::map<std::string, TestFarmRecord> branding;
  std::vector<TestFarmRecord> brandingSets;

  // Sign-in (236): the demo account's password; user names that are
  // directory accounts, and the directory server the farm names for them.
  std::string password = "demo-password";
  // What an accepted sign-in grants: bits of the answer's flags (0x100000
  // asio transfers, 0x400000 QUIC) and the QUIC session token (0x70061).
  uint32_t signInFlags = 0;
  std::string quicSessionToken;
  std::set<std::string> directoryUsers;
  std::string directoryHost;
  // Fills in the rest of a successful sign-in's answer (the studio's
  // settings, leases, lists), given the answer and the login's user name;
  // runs under the service's mutex.
  std::function<void(HLV_CONTAINER* answer, const std::string& user)> signInAnswer;
  // Scripted sign-in answers, taken in turn before any account is looked
  // at (a test builds them with testFarmReplyRecord / testFarmReplyStatus).
  std::deque<TestFarmReply> signInReplies;
  // The demo account (455): the user and password it names, by default
  // the demo studio's own account (an empty one is left out of the
  // answer), the pause before answering, and how many requests came.
  std::string demoUser = "artist", demoPassword = "demo-password";
  uint32_t demoDelayMs = 0;
  uint32_t demoRequests = 0;
  // Heartbeats (346) by KXD name: how many came, the flags to answer, and
  // the sessions to answer without a record (the client sees no answer).
  std::map<std::string, uint32_t> heartbeats;
  std::map<std::string, uint32_t> heartbeatFlags;
  std::set<std::string> heartbeatSilent;
  // By the job key 322 sends (0x70024) / the job id 324 sends (0x70004); a
  // job without one gets "<key>.png" / ".png" and bytes that are no picture.
  std::map<std::string, TestFarmPicture> progressiveImages, tilePreviews;
  // Job events (325) and resources (226) by the job key asked for: the
  // answer's table (empty: an answer without a table); a key in
  // silentJobTables gets no answer record. Other jobs get one record
  // naming the job. Small previews (426) by the job name asked for: the
  // image bytes ("" answers without any); others get bytes of no picture.
  std::map<std::string, std::vector<TestFarmRecord>> jobEvents, jobResources;
  std::set<std::string> silentJobTables;
  std::map<std::string, std::string> smallPreviews;

  // The job-queue watch. 247 requests carrying the watch's flag are answered
  // from watchJobs: every job not cancelled (257) whose SqlLastUpdateTime is
  // above the request's change mark (all for mark 0), and goneJobs as the
  // gone QIDs; with watchNoTable the answer holds no job table. 268
  // answers the job's watchSlices whose change mark is above the one the
  // request sent for their number. 269 answers sliceStatus ("QID|n", default 1) and, for
  // bridgeSlices, the bridge server to fetch from.
  std::map<std::string, TestFarmRecord> watchJobs;
  // The queue-status poll (247 without the watch's flag): every request as
  // received, and the answers scripted for the next polls, taken in turn
  // (then the job list of `jobs` again).
  std::vector<TestFarmRecord> queuePolls;
  std::deque<TestFarmReply> queueReplies;
  // Fills in the rest of a queue-status answer that is not scripted (the
  // demo run's credits, volumes and dashboard); runs under the service's mutex.
  std::function<void(HLV_CONTAINER* answer)> queueAnswer;
  // The polls' log reports (0x60030), and those whose CRC did not match their text.
  uint32_t logReports = 0, logReportsBadCrc = 0;
  std::set<std::string> goneJobs;
  bool watchNoTable = false;
  // The watch's 247s: how many came, and how long each answer is held back
  // (ends early when the farm stops).
  uint32_t watchRequests = 0;
  uint32_t watchDelayMs = 0;
  std::map<std::string, std::vector<TestFarmRecord>> watchSlices;
  std::map<std::string, uint32_t> sliceStatus;
  std::map<std::string, std::pair<std::string, uint32_t>> bridgeSlices;
  std::vector<std::string> slicesReset;     // 336: the QID of each job sent
  TestFarmHistory history;                  // 284, 497, 270

  // Resubmissions (523) and render-settings resets (524): every request as
  // received, by message type; the status each answer carries in its
  // 0x1000a (0: an answer without a record, which the client cannot read).
  std::map<uint32_t, std::vector<TestFarmRecord>> resubmissions;
  uint32_t resubmitStatus = 1;
  // Root-project searches (477): the entries answered for "project|kind"
  // (the search text and the command); a search without scripted entries
  // gets one entry per project of the studio whose name holds the text.
  // Every answer waits rootProjectDelayMs first.
  std::map<std::string, std::vector<TestFarmRecord>> rootProjectEntries;
  uint32_t rootProjectDelayMs = 0;
  std::vector<std::string> bridgeReports;   // 454: "QID slice state bytes seconds"
  // A hostile farm's local targets: the folder the answer of 269, 256 or
  // 235 names for the QID (default "output/<QID or job id>/<kind>"), and
  // the answer flags 269 adds for it (0x200: the file keeps its name).
  std::map<std::string, std::string> downloadTargets;
  std::map<std::string, uint32_t> sliceAnswerFlags;
  TestFarmAnalysis analysis;  // 583, 582

  // The render simulation (demo_render.h): its jobs by QID, how many of
  // `submissions` it has taken in, and its change mark for the watch.
  std::map<std::string, TestFarmDemoJob> demoJobs;
  size_t demoSubmissionsTaken = 0;
  uint64_t demoMark = 0;
  // The folder the seeded demo jobs were submitted into (demo_delivery.h).
  std::string demoOutputFolder;
};

using TestFarmServiceHandler =
    std::function<TestFarmReply(TestFarmServiceState&, const TestFarmRequest&)>;
struct TestFarmServiceRow {
  uint32_t type;
  TestFarmServiceHandler handler;
};

class TestFarmService {
 public:
  // Seeds the demo studio and installs every unit's rows on the server.
  explicit TestFarmService(TestFarmServer& server);

  // Runs fn with the state locked; its result.
  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return fn(shared_->state);
  }
  // The message types the service answers.
  std::vector<uint32_t> types() const;

 private:
  struct Shared {
    std::mutex mutex;
    TestFarmServiceState state;
  };
  std::shared_ptr<Shared> shared_;
  std::vector<uint32_t> types_;
};

// The units' rows (one function per file of this folder).
std::vector<TestFarmServiceRow> testFarmJobRows();
std::vector<TestFarmServiceRow> testFarmAccountRows();
std::vector<TestFarmServiceRow> testFarmFarmRows();
std::vector<TestFarmServiceRow> testFarmArchiveRows();
std::vector<TestFarmServiceRow> testFarmAnalysisRows();
std::vector<TestFarmServiceRow> testFarmDownloadRows();
std::vector<TestFarmServiceRow> testFarmOperationRows();
std::vector<TestFarmServiceRow> testFarmProfileRows();
std::vector<TestFarmServiceRow> testFarmSignInRows();
std::vector<TestFarmServiceRow> testFarmSyncProfileRows();
std::vector<TestFarmServiceRow> testFarmBrandingRows();
std::vector<TestFarmServiceRow> testFarmSpeedTestRows();
