// The demo studio every service starts with: one account with a lease, two
// render nodes, an archived job, a synced project, two projects with job
// profiles, a file to download, plug-ins and a PPI table.
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/layouts.h"
#include "testfarm/service/service_support.h"

namespace {

TestFarmRecord named(HLV_CONTAINER* record) { return testFarmRecord(record); }

TestFarmRecord account(const TestFarmServiceState& s) {
  HLV_CONTAINER* a = tarvelonContainerRenderAccount();
  testFarmSet(a, RENDER_ACCOUNT_KXD, s.kxd.c_str());
  testFarmSet(a, RENDER_ACCOUNT_CID, s.cid.c_str());
  testFarmSet(a, RENDER_ACCOUNT_USER_NAME, s.kxd.c_str());
  testFarmSet(a, RENDER_ACCOUNT_FULL_NAME, "Demo Artist");
  testFarmSet(a, RENDER_ACCOUNT_EMAIL, "artist@studio-1.invalid");
  CStore store;
  testFarmSet(a, RENDER_ACCOUNT_MD5_PASSWORD, hlvMd5Hex(s.password.data(), s.password.size(), &store));
  return named(a);
}

TestFarmRecord archive(const TestFarmServiceState& s) {
  HLV_CONTAINER* a = tarvelonContainerCloudArchive();
  testFarmSet(a, CLOUD_ARCHIVE_ARCHIVE_ID, "archive-1");
  testFarmSet(a, CLOUD_ARCHIVE_CID, s.cid.c_str());
  testFarmSet(a, CLOUD_ARCHIVE_JOB_ID, "job-archived");
  testFarmSet(a, CLOUD_ARCHIVE_SERVER_PATH, "\\\\farm\\archive\\job-archived");
  testFarmSet(a, CLOUD_ARCHIVE_FILE_COUNT, uint32_t{2});
  return named(a);
}

TestFarmRecord sync(const TestFarmServiceState& s) {
  HLV_CONTAINER* y = tarvelonContainerCloudSync();
  testFarmSet(y, CLOUD_SYNC_SID, "sync-1");
  testFarmSet(y, CLOUD_SYNC_CID, s.cid.c_str());
  testFarmSet(y, CLOUD_SYNC_SYNC_NAME, "project-a");
  testFarmSet(y, CLOUD_SYNC_SERVER_PATH, "\\\\farm\\projects\\project-a");
  return named(y);
}

// The holder of a project's profile table (object 0x60005).
TestFarmRecord profileTable(const char* profile) {
  HLV_CONTAINER* holder = tarvelonContainerJobProfileRequest();
  testFarmSetTable(holder, 0x60005, {named(testFarmMake({{0x70000, profile}}))});
  return named(holder);
}

}  // namespace

void testFarmSeedDemo(TestFarmServiceState& s) {
  s.accounts[s.kxd] = account(s);
  s.leases[s.cid] = {named(testFarmMake({{0x70002, s.lid.c_str()}, {0x70003, "Demo lease"}}))};
  s.activity[s.cid] = {named(testFarmMake({{0x70000, "login"}, {0x10001, uint32_t{1}}}))};
  s.ftpUsers[s.cid] = {named(testFarmMake({{0x70000, "ftp-artist"}}))};
  s.nodes[s.cid] = {named(testFarmMake({{0x70000, "node-01"}, {0x70001, "default"}})),
                    named(testFarmMake({{0x70000, "node-02"}, {0x70001, "default"}}))};
  s.archives[s.cid] = {archive(s)};
  s.syncs[s.cid] = {sync(s)};
  s.projects[s.cid] = {"project-a", "project-b"};
  s.profiles[s.cid + "|project-a"] = profileTable("default");
  s.files["\\\\farm\\studio-1\\notes.txt"] = "demo file\n";
  s.plugins = {named(testFarmMake({{KSN_PLUGIN_TEMPLATE, uint32_t{1}}, {KSN_PLUGIN_VERSION, "2024.1"}})),
               named(testFarmMake({{KSN_PLUGIN_TEMPLATE, uint32_t{2}}, {KSN_PLUGIN_VERSION, "4.1"}}))};
  s.ppi = {named(testFarmMake({{0x70000, "Demo CPU 16 cores"}, {0x10002, uint32_t{2400}}}))};
}
