// Every request function as one row of data: what it sends (message type
// and objects) and the form of its result, against the test farm's service;
// then every row again with the farm gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/core/requests.h"
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/container/container_list.h"
#include "halvex/files/files.h"
#include "halvex/core/list.h"
#include "halvex/core/strlist.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "tests/cloudapi/core/cloud_test_env.h"

namespace {

// Says which slot of an Outcome a row fills. kNone marks functions that return nothing; for those
// the message and its objects are all there is to check.
enum class Form { kStatus, kRecord, kList, kNone };

// One slot for each form, so that all rows can share a single call signature. A helper fills its
// own slot and leaves the others at 0 or null, and the test with the farm gone relies on that: a
// record row must still show status 0.
struct Outcome {
  uint32_t status = 0;
  std::shared_ptr<HLV_CONTAINER> record;
  std::shared_ptr<HLV_LIST> list;
};

Outcome status(uint32_t s) { return {s, nullptr, nullptr}; }
// Takes ownership of the container. A shared_ptr built from a null pointer and a deleter still
// runs that deleter, hence the check on p; comparing the result with nullptr works as usual.
Outcome record(HLV_CONTAINER* c) {
  return {0, std::shared_ptr<HLV_CONTAINER>(c, [](HLV_CONTAINER* p) { if (p) hlvContainerFree(p); }), nullptr};
}
// Takes ownership of the list, which is destroyed when the last copy of the Outcome goes.
Outcome list(HLV_LIST* l) {
  return {0, nullptr, std::shared_ptr<HLV_LIST>(l, [](HLV_LIST* p) { hlvContainerListDestroy(p); })};
}
Outcome none() { return {}; }

using Value = std::variant<std::string, uint64_t, double>;
// One object that the sent message must hold. The type stored in the variant decides which getter
// expectObjects uses. Integers in the table are written as uint64_t{5} because a bare 5 is an int,
// which fits neither number type of the variant clearly and would not compile.
struct Expect {
  HLV_CONTAINER_OID oid;
  Value value;
};

// A row runs unchanged in two tests, with the farm up and with it stopped. The objects are a
// selection: what a message holds beyond them is not compared, so a function may send more without
// breaking its row.
struct Row {
  const char* name;
  uint32_t message;  // 0: the function sends nothing of its own yet
  Form form;
  // Host and port come in as arguments, not captures, so that the same row can be aimed at a farm
  // that has already stopped.
  std::function<Outcome(const char* host, uint32_t port)> call;
  std::vector<Expect> objects;
  uint32_t farmStatus = 1;  // the status a status row gives against the farm
};

// Runs the call on a connection opened for it (SSL functions); a null
// connection when nothing listens.
template <typename Fn>
Outcome onConnection(const char* host, uint32_t port, Fn&& fn) {
  // The connection belongs to this helper. The callback may use it but must not close it, since it
  // is closed below whatever the callback returned.
  HLV_SSL* ssl = zqvCloudNetOpen(host, port, 0);
  Outcome outcome = fn(ssl);
  zqvCloudNetClose(ssl);
  return outcome;
}

// Builds an account that the caller must free; the rows hand it to withRequest for that. Only the
// name varies: KxdAdd needs one of its own, ChangePassword an existing one. The fixed hash doubles
// as the new password hash that the ChangePassword row expects in 0x70006.
HLV_CONTAINER* account(const char* kxd) {
  HLV_CONTAINER* a = tarvelonContainerRenderAccount();
  hlvContainerSet(a, RENDER_ACCOUNT_KXD, kxd);
  hlvContainerSet(a, RENDER_ACCOUNT_CID, "studio-1");
  hlvContainerSet(a, RENDER_ACCOUNT_MD5_PASSWORD, "0123456789ABCDEF0123456789ABCDEF");
  return a;
}

// A caller-built request, freed after the call.
template <typename Fn>
Outcome withRequest(HLV_CONTAINER* request, Fn&& fn) {
  // The outcome is complete before the request is freed, so the callback must not return anything
  // that points into the request.
  Outcome outcome = fn(request);
  hlvContainerFree(request);
  return outcome;
}

// Gives a job that the caller must free. Its ids are the same literals that rows() compares with,
// so changing one here means changing the download rows too. The fixture adds an output folder to
// such a record before registering it.
HLV_CONTAINER* jobRecord() {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_QID, "QID-1");
  hlvContainerSet(job, CLOUD_JOB_CID, "studio-1");
  hlvContainerSet(job, CLOUD_JOB_UID, "artist");
  hlvContainerSet(job, CLOUD_JOB_LID, "lease-1");
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, "job-1");
  hlvContainerSet(job, CLOUD_JOB_USER_PROJECT_FOLDER, "/projects/a");
  hlvContainerSet(job, CLOUD_JOB_SCENE_FILE, "scenes/a.ma");
  return job;
}

// Builds the table anew for each test. In the first test all rows run in order against one farm,
// so a row may depend on what an earlier one did there: KxdAdd comes before KxdRemove of the same
// name, and the archive names are asked for before that archive is deleted.
std::vector<Row> rows() {
  // Short names for the expected values only. The lambdas capture nothing and therefore repeat the
  // literals; both spellings have to stay equal.
  const std::string s = "studio-1", k = "artist", l = "lease-1", j = "job-1", q = "QID-1";
  return {
      // Job control and job information.
      {"ChangeJobState", 297, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudChangeJobState(h, p, "job-1", 5, 2)); },
       {{0x70004, j}, {0x10003, uint64_t{5}}, {0x10025, uint64_t{2}}}},
      {"ChangePriority", 298, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudChangePriority(h, p, "job-1", 7)); },
       {{0x70004, j}, {0x10005, uint64_t{7}}, {0x70024, std::string("cloud-server")}}},
      {"JobRestart", 47, Form::kStatus, [](auto h, auto p) { return status(zqvCloudJobRestart(h, p, "job-1")); },
       {{0x70004, j}}},
      {"JobSliceRestart", 60, Form::kStatus,
       [](auto h, auto p) {
         // The text has a blank and a repeated slice on purpose. "3, 5,3" must reach the farm as
         // "3,5": the blank trimmed, the second 3 dropped and the order of first appearance kept.
         CStrList slices("3, 5,3");
         return status(zqvCloudJobSliceRestart(h, p, "job-1", &slices));
       },
       {{0x70004, j}, {0x70024, std::string("3,5")}}},
      {"SetRenderOrder", 362, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudSetRenderOrder(h, p, "QID-1|1,QID-2|2")); },
       {{0x70024, std::string("QID-1|1,QID-2|2")}}},
      {"ClearRenderOrder", 367, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudClearRenderOrder(h, p, "studio-1")); }, {{0x70024, s}}},
      {"EventList", 325, Form::kRecord, [](auto h, auto p) { return record(zqvCloudEventList(h, p, "job-1")); },
       {{0x70004, j}}},
      {"ResourceList", 226, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudResourceList(h, p, "job-1")); }, {{0x70004, j}}},
      {"JobSliceLog", 289, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudJobSliceLog(h, p, "job-1", 4)); },
       {{0x70004, j}, {0x10009, uint64_t{4}}}},
      {"ProgressiveImage", 322, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudProgressiveImage(h, p, "job-1")); }, {{0x70024, j}}},
      {"ProgressiveTileImage", 324, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudProgressiveTileImage(h, p, "job-1")); }, {{0x70004, j}}},
      {"PreviewImageSmall", 426, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudPreviewImageSmall(h, p, "job-1", 2)); },
       {{0x70024, j}, {0x10009, uint64_t{2}}}},
      {"HistorySliceList", 394, Form::kList,
       [](auto h, auto p) { return list(zqvCloudHistorySliceList(h, p, "job-1", 10, 20)); },
       {{0x70024, j}, {0x10021, uint64_t{10}}, {0x10022, uint64_t{20}}}},
      {"SliceListSSL", 268, Form::kRecord,
       [](auto h, auto p) {
         return onConnection(h, p, [](HLV_SSL* ssl) {
           // The size passed with the marks is in bytes: two uint64_t values make 16, not 2.
           const uint64_t marks[2] = {3, 0};
           ZQV_CLOUD_STATUS st = ZQV_CLOUD_STATUS_ERROR;
           return record(zqvCloudSliceListSSL(ssl, "QID-1", 9, marks, sizeof marks, &st));
         });
       },
       {{0x70000, q}, {0xA000B, uint64_t{9}}}},
      {"JobEventMessage", 520, Form::kNone,
       [](auto h, auto p) {
         // There is no result to look at, so the row is proved by the message alone: one more of
         // type 520, with both numbers and both texts in their objects.
         zqvCloudJobEventMessage(h, p, 3, 29, "QID-1", "attempts reached");
         return none();
       },
       {{0x10021, uint64_t{3}}, {0x10022, uint64_t{29}}, {0x70027, q}, {0x70028, std::string("attempts reached")}}},
      {"QueueListForUser", 247, Form::kRecord,
       [](auto h, auto p) {
         // The plain variant passes addresses for the status and the second value, while the SSL
         // row below passes null for both. Together they cover both ways of calling.
         return withRequest(tarvelonContainerQueueListRequest(), [&](HLV_CONTAINER* r) {
           hlvContainerSet(r, 0x70000, "studio-1");
           ZQV_CLOUD_STATUS st;
           uint32_t second;
           return record(zqvCloudQueueListForUser(h, p, r, &st, &second));
         });
       },
       {{0x70000, s}, {0x10033, uint64_t{0}}}},
      {"QueueListForUserSSL", 247, Form::kRecord,
       [](auto h, auto p) {
         // The helpers are nested so that the request is freed first and the connection closed
         // last.
         return onConnection(h, p, [](HLV_SSL* ssl) {
           return withRequest(tarvelonContainerQueueListRequest(), [&](HLV_CONTAINER* r) {
             hlvContainerSet(r, 0x70000, "studio-1");
             return record(zqvCloudQueueListForUserSSL(ssl, r, nullptr, nullptr));
           });
         });
       },
       {{0x70000, s}}},
      {"JobStatistics", 261, Form::kStatus,
       [](auto h, auto p) {
         // The last argument is not sent as it stands: 1 arrives as 64 in 0x1000A, while the SSL
         // row passes 0 and expects 0. The other five arguments travel as plain text objects.
         return status(zqvCloudJobStatistics(h, p, "QID-1", "job-1", "lease-1", "studio-1", "artist", 1));
       },
       {{0x70000, q}, {0x70004, j}, {0x70003, l}, {0x70001, s}, {0x70002, k}, {0x1000A, uint64_t{64}}}},
      {"JobStatisticsSSL", 261, Form::kStatus,
       [](auto h, auto p) {
         // Only the job's QID and 0x1000A are compared here; the remaining texts are covered by
         // the row above.
         return onConnection(h, p, [](HLV_SSL* ssl) {
           return status(zqvCloudJobStatisticsSSL(ssl, "QID-1", "job-1", "lease-1", "studio-1", "artist", 0));
         });
       },
       {{0x70000, q}, {0x1000A, uint64_t{0}}}},
      {"CancelJobs", 257, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudCancelJobs(h, p, "QID-7,QID-8", "studio-1")); },
       {{0x70024, std::string("QID-7,QID-8")}, {0x70027, s}}},
      // Accounts, users and settings.
      {"KxdAdd", 242, Form::kStatus,
       [](auto h, auto p) {
         // The account added here is the one that the KxdRemove row takes away again.
         return withRequest(account("new-artist"), [&](HLV_CONTAINER* a) { return status(zqvCloudKxdAdd(h, p, a)); });
       },
       {{0x70000, std::string("new-artist")}}},
      {"KxdRemove", 243, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudKxdRemove(h, p, "new-artist")); },
       {{0x70024, std::string("new-artist")}}},
      {"UserRenderAccounts", 305, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudUserRenderAccounts(h, p, "studio-1")); }, {{0x70024, s}}},
      {"ChangePassword", 306, Form::kStatus,
       [](auto h, auto p) {
         // The farm changes it only for the current password's digest.
         return withRequest(account("artist"), [&](HLV_CONTAINER* a) {
           // The store is declared ahead of the digest and lives to the end of the lambda, so the
           // digest text stays usable until the call is over. 13 is the length of "demo-password"
           // without its terminating zero.
           CStore store;
           hlvContainerSet(a, RENDER_ACCOUNT_CURRENT_PWD_MD5, hlvMd5Hex("demo-password", 13, &store));
           return status(zqvCloudChangePassword(h, p, a));
         });
       },
       {{0x70000, k}, {0x70006, std::string("0123456789ABCDEF0123456789ABCDEF")}}},
      {"UserEmailNotifyUpdate", 555, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudUserEmailNotifyUpdate(h, p, "artist", 5)); },
       {{0x70000, k}, {0x10002, uint64_t{5}}}},
      {"LeaseList", 259, Form::kList, [](auto h, auto p) { return list(zqvCloudLeaseList(h, p, "studio-1")); },
       {{0x70024, s}}},
      {"UserActivityList", 276, Form::kList,
       [](auto h, auto p) { return list(zqvCloudUserActivityList(h, p, "studio-1")); }, {{0x70027, s}}},
      {"FtpUserList", 312, Form::kList,
       [](auto h, auto p) { return list(zqvCloudFtpUserList(h, p, "studio-1", "artist")); },
       {{0x70027, s}, {0x70028, k}}},
      {"FtpTestConnection", 311, Form::kRecord,
       [](auto h, auto p) {
         // Names under .invalid are reserved and never resolve, so no real FTP server is
         // contacted. The row asks for an answer record, not for a working connection.
         return withRequest(tarvelonContainerFtpTest(), [&](HLV_CONTAINER* r) {
           hlvContainerSet(r, 0x70001, "ftp.example.invalid");
           return record(zqvCloudFtpTestConnection(h, p, r));
         });
       },
       {{0x70001, std::string("ftp.example.invalid")}}},
      {"Disconnect", 353, Form::kNone,
       [](auto h, auto p) {
         // The arguments do not follow the order of the object numbers: the studio goes to 0x70005
         // and the user to 0x70004.
         zqvCloudDisconnect(h, p, "studio-1", "artist");
         return none();
       },
       {{0x70005, s}, {0x70004, k}}},
      {"LocaleCodepage", 547, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudLocaleCodepage(h, p, "de_DE", 1252)); },
       {{0x70024, std::string("de_DE")}, {0x10025, uint64_t{1252}}}},
      {"SetBandwidth", 227, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudSetBandwidth(h, p, "studio-1", "artist", 10.5, 20.25)); },
       {{0x70024, s}, {0x70027, k}, {0x8002C, 10.5}, {0x8002D, 20.25}}},
      {"UpdateDownloadClient", 302, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudUpdateDownloadClient(h, p, "studio-1", "render-pc", "//nas/out")); },
       {{0x70027, s}, {0x70028, std::string("render-pc")}, {0x70029, std::string("//nas/out")}}},
      // Farm, plug-ins, rates and projects.
      {"RenderFarmList", 488, Form::kList,
       [](auto h, auto p) { return list(zqvCloudRenderFarmList(h, p, "studio-1", "artist", "lease-1")); },
       {{0x70000, s}, {0x70001, k}, {0x70002, l}, {0x70003, std::string()}, {0x10006, uint64_t{0}}}},
      {"CreateRenderPool", 489, Form::kStatus,
       [](auto h, auto p) {
         // The last argument, "pool-a", lands in 0x70003, ahead of "vm-small" in 0x70004. Checking
         // the texts one by one catches two of these many string arguments being swapped.
         return status(zqvCloudCreateRenderPool(h, p, "studio-1", "artist", "lease-1", "vm-small", 2, "node", "pool-a"));
       },
       {{0x70000, s}, {0x70003, std::string("pool-a")}, {0x70004, std::string("vm-small")},
        {0x10006, uint64_t{2}}, {0x70007, std::string("node")}}},
      {"PluginInfo", 341, Form::kRecord, [](auto h, auto p) { return record(zqvCloudPluginInfo(h, p)); }, {}},
      {"SetUserPlugins", 342, Form::kStatus,
       [](auto h, auto p) {
         // The list stays with the caller: it is destroyed here after the call, once the status
         // has been taken.
         HLV_LIST* plugins = hlvContainerListCreate();
         hlvListAdd(plugins, tarvelonContainerKsnLocalPlugin());
         Outcome o = status(zqvCloudSetUserPlugins(h, p, "artist", plugins));
         hlvContainerListDestroy(plugins);
         return o;
       },
       {{0x70024, k}, {0x10025, uint64_t{0}}}},
      {"PpiList", 258, Form::kList, [](auto h, auto p) { return list(zqvCloudPpiList(h, p)); }, {}},
      {"RenderRate", 300, Form::kRecord, [](auto h, auto p) { return record(zqvCloudRenderRate(h, p)); }, {}},
      {"RootProjectRequest", 477, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudRootProjectRequest(h, p, 2, 1, "studio-1", "project")); },
       {{0x10001, uint64_t{2}}, {0x10003, uint64_t{1}}, {0x70000, std::string("project")}, {0x70002, s}}},
      // Archives, synced projects and searches (names before the delete).
      {"ArchiveListForUser", 315, Form::kList,
       [](auto h, auto p) { return list(zqvCloudArchiveListForUser(h, p, "studio-1")); }, {{0x70001, s}}},
      {"ArchiveNamesForUser", 363, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudArchiveNamesForUser(h, p, "studio-1", "job-archived", "\\\\farm\\a")); },
       {{0x70001, s}, {0x70002, std::string("job-archived")}, {0x70005, std::string("\\\\farm\\a")}}},
      {"ArchiveListDelete", 316, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudArchiveListDelete(h, p, "studio-1", "job-archived")); },
       {{0x70001, s}, {0x70002, std::string("job-archived")}}},
      {"SyncListUser", 282, Form::kList,
       [](auto h, auto p) { return list(zqvCloudSyncListUser(h, p, "studio-1")); }, {{0x70027, s}}},
      {"SyncProfileFetchSSL", 285, Form::kRecord,
       [](auto h, auto p) {
         return onConnection(h, p, [](HLV_SSL* ssl) { return record(zqvCloudSyncProfileFetchSSL(ssl, "studio-1", "project-a")); });
       },
       {{0x70001, s}, {0x70002, std::string("project-a")}}},
      {"UpdateSyncTimeSSL", 241, Form::kRecord,
       [](auto h, auto p) {
         return onConnection(h, p, [](HLV_SSL* ssl) { return record(zqvCloudUpdateSyncTimeSSL(ssl, "studio-1", "project-a")); });
       },
       {{0x70001, s}, {0x70002, std::string("project-a")}}},
      {"SyncRemove", 281, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudSyncRemove(h, p, "project-a")); },
       {{0x70024, std::string("project-a")}}},
      {"SearchHistory", 284, Form::kRecord,
       [](auto h, auto p) {
         return withRequest(tarvelonContainerJobSearch(), [&](HLV_CONTAINER* r) {
           hlvContainerSet(r, 0x70000, "studio-1");
           return record(zqvCloudSearchHistory(h, p, r));
         });
       },
       {{0x70000, s}}},
      {"HistorySearchRequest", 497, Form::kRecord,
       [](auto h, auto p) {
         // This layout keeps the studio in 0x70001, whereas the search request of the row above
         // keeps it in 0x70000. The two records are not interchangeable.
         return withRequest(tarvelonContainerJobSearchRequest(), [&](HLV_CONTAINER* r) {
           hlvContainerSet(r, 0x70001, "studio-1");
           return record(zqvCloudHistorySearchRequest(h, p, r));
         });
       },
       {{0x70001, s}}},
      {"SearchHistoryFetch", 270, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudSearchHistoryFetch(h, p, "search-1")); },
       {{0x70024, std::string("search-1")}}},
      // Job profiles.
      {"JobProfileRequest", 299, Form::kRecord,
       [](auto h, auto p) { return record(zqvCloudJobProfileRequest(h, p, "studio-1", "artist", 1)); },
       {{0x10000, uint64_t{1}}, {0x70001, s}, {0x70002, k}, {0x10007, uint64_t{1}}}},
      {"JobProfileGet", 299, Form::kRecord,
       [](auto h, auto p) {
         // Drops a cached profile first. With one still in the cache, the get could answer without
         // sending message 299, and the count in the first test would not rise; with the farm gone
         // it could give a record where null is expected.
         zqvCloudJobProfileCacheRemove(h, p, "studio-1", "artist", "project-a");
         return record(zqvCloudJobProfileGet(h, p, "studio-1", "artist", "project-a", 0));
       },
       {{0x10000, uint64_t{6}}, {0x70003, std::string("project-a")}}},
      // Downloads, state reports and the project status.
      {"DownloadFile", 580, Form::kStatus,
       [](auto h, auto p) {
         // The target lies below the test environment's own folder. The source path is escaped for
         // C++: the farm receives \\farm\studio-1\notes.txt with single separators after the
         // leading pair.
         std::string target = cloudTestEnv().base + "/notes.txt";
         return status(zqvCloudDownloadFile(h, p, "studio-1", "artist", "\\\\farm\\studio-1\\notes.txt", target.c_str()));
       },
       {{0x70002, s}, {0x70003, k}, {0x70004, std::string()}, {0x70013, std::string("\\\\farm\\studio-1\\notes.txt")}}},
      // The image and video requests queue the UDM download of the farm's
      // folders: the transfer call's result.
      {"DownloadJobImagesSSL", 256, Form::kStatus,
       [](auto h, auto p) {
         // Everything the message carries besides the connection comes from the job record, so the
         // expected objects are simply the fields that jobRecord() sets.
         return onConnection(h, p, [](HLV_SSL* ssl) {
           return withRequest(jobRecord(), [&](HLV_CONTAINER* job) { return status(zqvCloudDownloadJobImagesSSL(ssl, job)); });
         });
       },
       {{0x70000, q}, {0x70001, s}, {0x70002, k}, {0x70003, l}, {0x70004, j},
        {0x70009, std::string("/projects/a")}, {0x70013, std::string("scenes/a.ma")}},
       1},
      {"DownloadJobVideoSSL", 235, Form::kStatus,
       [](auto h, auto p) {
         return onConnection(h, p, [](HLV_SSL* ssl) {
           return withRequest(jobRecord(), [&](HLV_CONTAINER* job) { return status(zqvCloudDownloadJobVideoSSL(ssl, job)); });
         });
       },
       {{0x70000, q}, {0x70004, j}},
       1},
      {"UdmDownloadList", 0, Form::kStatus,
       [](auto h, auto p) {
         // With message 0 only the status is checked: 1 while the farm runs, 3 once it is gone.
         // The repeated "a" and the blank in the list make the function handle untidy input,
         // though no sent object is compared.
         return status(zqvCloudUdmDownloadList(h, p, "studio-1", "artist", "lease-1", "job-1", "a, b,a", "/tmp/out"));
       },
       {},
       1},
      {"UdmDownload", 0, Form::kStatus,
       [](auto h, auto p) {
         return status(zqvCloudUdmDownload(h, p, "studio-1", "artist", "lease-1", "job-1", "a", "/tmp/out", nullptr, nullptr));
       },
       {},
       1},
      {"DownloadSlice", 269, Form::kStatus,
       [](auto h, auto p) {
         return status(zqvCloudDownloadSlice(h, p, "studio-1", "artist", "lease-1", "QID-1", "slice-1", 5, 1, "/tmp/s"));
       },
       {{0x70000, q}, {0x10010, uint64_t{1}}},
       1},
      {"ReportJobState", 255, Form::kStatus,
       [](auto h, auto p) { return status(zqvCloudReportJobState(h, p, "QID-1", "Job 1", 6)); },
       {{0x70024, q}, {0x10025, uint64_t{6}}}},
      {"SyncthingProjectStatus", 215, Form::kRecord,
       [](auto h, auto p) {
         // Relies on the project status that the first test stores for "job-1" before it runs the
         // rows.
         return withRequest(jobRecord(), [&](HLV_CONTAINER* job) { return record(zqvCloudSyncthingProjectStatus(h, p, job)); });
       },
       {{0x70024, j}}},
  };
}

// Uses only EXPECT checks, so one wrong object does not hide the ones after it. The request must
// not be null; the caller makes sure of that.
void expectObjects(HLV_CONTAINER* request, const std::vector<Expect>& objects) {
  for (const Expect& e : objects) {
    // Prints the object number in hexadecimal, the way the table writes it, so that a failure can
    // be found by searching for it.
    SCOPED_TRACE(testing::Message() << "object 0x" << std::hex << e.oid);
    if (const auto* text = std::get_if<std::string>(&e.value)) {
      // A null string is shown as "<unset>". That also keeps a row expecting an empty text, such
      // as 0x70003 of RenderFarmList, from passing when the getter gives null.
      const char* got = hlvContainerInternalGetStr(request, e.oid);
      EXPECT_STREQ(text->c_str(), got ? got : "<unset>");
    } else if (const auto* number = std::get_if<uint64_t>(&e.value)) {
      // The table holds every integer as uint64_t, but the container has separate getters for the
      // two widths. The type of the object number picks the getter, and the narrower result is
      // widened before the comparison.
      EXPECT_EQ(*number, hlvContainerOidType(e.oid) == HLV_TYPE_UINT64
                             ? hlvContainerGetUint64(request, e.oid)
                             : uint64_t{hlvContainerInternalGetUint(request, e.oid)});
    } else {
      // Compares within four units in the last place. The values used, 10.5 and 20.25, are exact
      // in binary, so a failure means a wrong value and not rounding.
      EXPECT_DOUBLE_EQ(std::get<double>(e.value), hlvContainerGetDouble(request, e.oid));
    }
  }
}

}  // namespace

// QID-1 is a job this client submitted: the farm's download answers name
// relative targets, which go below its output folder.
class RequestFunctions : public CloudFarmTest {
 protected:
  void SetUp() override {
    CloudFarmTest::SetUp();
    HLV_CONTAINER* job = jobRecord();
    std::string output = cloudTestEnv().base + "/requests-output";
    // The output folder is created before the job naming it is registered, so it exists by the
    // time a download row asks for targets below it.
    hlvPathCreate(output.c_str());
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, output.c_str());
    zqvCloudSubmittedJobRecord(job);
    hlvContainerFree(job);
  }
  void TearDown() override {
    // The submitted jobs are held outside the fixture. Without this call QID-1 would still be
    // known to tests that run later in the same process.
    _zqvCloudSubmittedJobsClear();
    CloudFarmTest::TearDown();
  }
};

// Takes each row through the same steps: count the messages of its type, call, check the result
// form, check that exactly one more arrived, then compare the objects of the latest one.
TEST_F(RequestFunctions, EachSendsItsMessageAndGivesItsResultForm) {
  // The farm holds a project status for job-1 (0x60026 of 215's answer).
  service().with([](TestFarmServiceState& state) {
    state.projectStatus["job-1"] = testFarmRecord(tarvelonContainerRequest());
  });
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Counts the difference, not the total, because some types occur in two rows: 247, 261 and
    // 299. A fixed count of 1 would fail at the second of them.
    size_t before = row.message ? farm().receivedCount(row.message) : 0;
    Outcome outcome = row.call(host(), port());
    switch (row.form) {
      case Form::kStatus: EXPECT_EQ(row.farmStatus, outcome.status); break;
      case Form::kRecord: EXPECT_NE(nullptr, outcome.record); break;
      case Form::kList: EXPECT_NE(nullptr, outcome.list); break;
      case Form::kNone: break;
    }
    if (!row.message) continue;
    // One more, neither zero nor two: this fails both when a function answers without asking the
    // farm and when it sends its message twice.
    EXPECT_EQ(before + 1, farm().receivedCount(row.message));
    // Gives the newest message of this type, which for a type used by two rows is the one just
    // sent. The container is the caller's and is freed at the end of the loop body.
    HLV_CONTAINER* request = lastRequest(row.message);
    // PluginInfo, PpiList and RenderRate list no objects; for them the count is the whole check of
    // the message.
    if (row.objects.empty()) continue;
    // Ends the whole test, not just this row, since the comparison below needs a container to read
    // from.
    ASSERT_NE(nullptr, request);
    expectObjects(request, row.objects);
    hlvContainerFree(request);
  }
}

TEST_F(RequestFunctions, WithTheFarmGoneEachGivesNoConnectionOrNothing) {
  // Host and port are read before the farm stops, the host as a string of its own, so the loop
  // does not depend on what the stopped farm still reports.
  std::string gone = host();
  // The local variable hides the method of the same name, so the call needs this->.
  uint32_t port = this->port();
  farm().stop();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    Outcome outcome = row.call(gone.c_str(), port);
    // A status row must give 3. All other rows leave the status at its default of 0, so EventList,
    // for example, passes with 0 and a null record.
    EXPECT_EQ(row.form == Form::kStatus ? 3u : 0u, outcome.status) << "261 and 316 included";
    // Both pointers are checked for every row. Status rows and rows without a result hold null
    // from the start, so the checks matter for record and list rows.
    EXPECT_EQ(nullptr, outcome.record);
    EXPECT_EQ(nullptr, outcome.list);
  }
}

TEST_F(RequestFunctions, NullHostOrMissingNeededArgumentSendsNothing) {
  // Takes the number of messages of all types, so that any request sent by the calls below shows
  // up in the comparison at the end.
  size_t before = farm().received().size();
  // The only call without a host. The others get the running farm's host and port, so it is the
  // missing argument that stops them and not a failed connection.
  EXPECT_EQ(3u, zqvCloudJobRestart(nullptr, port(), "job-1"));
  EXPECT_EQ(nullptr, zqvCloudUserRenderAccounts(host(), port(), nullptr));
  EXPECT_EQ(nullptr, zqvCloudLeaseList(host(), port(), nullptr));
  EXPECT_EQ(nullptr, zqvCloudHistorySliceList(host(), port(), nullptr, 0, 0));
  EXPECT_EQ(nullptr, zqvCloudRenderFarmList(host(), port(), nullptr, "k", "l"));
  EXPECT_EQ(3u, zqvCloudArchiveListDelete(host(), port(), nullptr, "job"));
  EXPECT_EQ(nullptr, zqvCloudArchiveNamesForUser(host(), port(), "studio-1", nullptr, "p"));
  EXPECT_EQ(3u, zqvCloudSetUserPlugins(host(), port(), "artist", nullptr));
  EXPECT_EQ(3u, zqvCloudSyncRemove(host(), port(), nullptr));
  // An empty list of jobs counts as missing, just like null.
  EXPECT_EQ(3u, zqvCloudCancelJobs(host(), port(), "", "studio-1"));
  EXPECT_EQ(3u, zqvCloudKxdAdd(host(), port(), nullptr));
  // Returns nothing, so only the final count shows that a null text keeps the message from being
  // sent.
  zqvCloudJobEventMessage(host(), port(), 1, 2, "only one", nullptr);
  EXPECT_EQ(3u, zqvCloudCreateRenderPool(host(), port(), nullptr, "k", "l", "vm", 1, "n", "p"));
  // Checked once for all the calls. If it fails, the type of the last received message tells which
  // one got through.
  EXPECT_EQ(before, farm().received().size());
}
