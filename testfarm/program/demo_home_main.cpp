// vantrel_demo_home: makes the base folder in which scripts/run.sh starts
// kestrin beside the demo farm: the client settings word with automatic
// sign-in and the queue dashboard on, a stored login of the farm's demo
// account, sealed by the client's own code as a sign-in with "remember"
// would leave it, and the demo's output folder as the default output folder.
// The farm's rendering seeded jobs stand for jobs this client submitted
// earlier into "<output folder>/<job name>": they are recorded as the client
// records its own submissions, in its database below the install folder
// (here the base folder, as an installer would have named it), so that the
// job-queue watch fetches their frames. The install folder also gets the
// stand-in of the service's packing tool (testfarm/tools/kxd), as an
// installer would place the tool itself, so that a job submitted in the demo
// packs and uploads its project.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/recent_jobs.h"
#include "cloudapi/core/submitted_jobs.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/cloud_job.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"

namespace {

const char* const kUsage =
    "usage: vantrel_demo_home FOLDER HOST OUTPUT\n"
    "\n"
    "Writes kestrin's settings and a stored login of the test farm's demo\n"
    "account (for the farm at HOST) into the base folder FOLDER, which a\n"
    "client started with VANTREL_HOME=FOLDER then uses. OUTPUT becomes the\n"
    "default output folder, and the farm's rendering seeded jobs are recorded\n"
    "as this client's submissions into OUTPUT/<job name> (the farm started\n"
    "with --demo-output OUTPUT names the same folders). The packing tool's\n"
    "stand-in is copied into FOLDER, the install folder.\n";

const char* const kClientKey = "Brisdane\\Quenvar";
constexpr uint32_t kAutomaticSignIn = 0x20, kQueueDashboard = 0x800;

// Records the farm's rendering seeded jobs as submitted by this client.
bool recordSeededJobs(const char* base, const std::string& output) {
  zqvCloudSetConfigPath(base);
  if (!_zqvCloudRecentJobsOpen(base) || !zqvCloudRecentJobsTable()) return false;
  TestFarmServiceState farm;
  testFarmSeedDemoRun(farm);
  for (const auto& [qid, job] : farm.demoJobs) {
    HLV_CONTAINER* record = tarvelonContainerCloudJob();
    hlvContainerSet(record, CLOUD_JOB_QID, qid.c_str());
    hlvContainerSet(record, CLOUD_JOB_CID, farm.cid.c_str());
    hlvContainerSet(record, CLOUD_JOB_UID, farm.kxd.c_str());
    hlvContainerSet(record, CLOUD_JOB_JOB_ID, job.name.c_str());
    hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, (output + "/" + job.name).c_str());
    zqvCloudSubmittedJobRecord(record);
    hlvContainerFree(record);
  }
  // The database's writer thread commits inserts a moment later; this
  // program ends at once, so it commits them itself (one transaction holds
  // both tables' rows).
  return hlvSqliteTableCommit(zqvCloudRecentJobsTable()) == 1;
}

// The packing tool's stand-in, executable, in the install folder.
bool installPackingTool(const std::string& installFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path tool = fs::path(installFolder) / "kxd";
  fs::copy_file(VANTREL_TESTFARM_TOOLS "/kxd", tool, fs::copy_options::overwrite_existing, error);
  if (!error) fs::permissions(tool, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  hlvSettingsSetHome(argv[1]);
  g_appDataFolder = QString::fromUtf8(hlvSettingsHome());
  const std::string output = argv[3];
  g_registryRoot = hlvRegistryPathCreate(kClientKey, 0);
  if (!g_registryRoot || !hlvRegistrySetValue(g_registryRoot, "KsnSettings", kAutomaticSignIn | kQueueDashboard) ||
      !hlvRegistrySetString(g_registryRoot, "InstallPath", argv[1]) ||
      !hlvRegistrySetString(g_registryRoot, "DefaultOutputFolder", output.c_str()) ||
      !hlvPathCreate(output.c_str())) {
    std::fprintf(stderr, "vantrel_demo_home: cannot write the settings in %s\n", argv[1]);
    return 1;
  }
  const TestFarmServiceState demo;
  if (!connectSaveStoredLogin(argv[2], QString::fromStdString(demo.cid), QString::fromStdString(demo.kxd),
                              QString::fromStdString(demo.password))) {
    std::fprintf(stderr, "vantrel_demo_home: cannot write the stored login in %s\n", argv[1]);
    return 1;
  }
  if (!installPackingTool(argv[1])) {
    std::fprintf(stderr, "vantrel_demo_home: cannot copy the packing tool into %s\n", argv[1]);
    return 1;
  }
  if (!recordSeededJobs(argv[1], output)) {
    std::fprintf(stderr, "vantrel_demo_home: cannot record the seeded jobs in %s\n", argv[1]);
    return 1;
  }
  hlvRegistryPathFree(g_registryRoot);
  g_registryRoot = nullptr;
  std::printf("demo home %s: automatic sign-in to %s as %s of %s; frames into %s\n", argv[1], argv[2],
              demo.kxd.c_str(), demo.cid.c_str(), output.c_str());
  return 0;
}
