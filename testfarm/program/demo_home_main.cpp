// vantrel_demo_home: makes the base folder in which scripts/run.sh starts
// kestrin beside the demo farm: the client settings word with automatic
// sign-in and the queue dashboard on, and a stored login of the farm's demo
// account, sealed by the client's own code as a sign-in with "remember"
// would leave it.
#include <cstdio>
#include <cstring>

#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "testfarm/service/service.h"

namespace {

const char* const kUsage =
    "usage: vantrel_demo_home FOLDER HOST\n"
    "\n"
    "Writes kestrin's settings and a stored login of the test farm's demo\n"
    "account (for the farm at HOST) into the base folder FOLDER, which a\n"
    "client started with VANTREL_HOME=FOLDER then uses.\n";

const char* const kClientKey = "Brisdane\\Quenvar";
constexpr uint32_t kAutomaticSignIn = 0x20, kQueueDashboard = 0x800;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  hlvSettingsSetHome(argv[1]);
  g_appDataFolder = QString::fromUtf8(hlvSettingsHome());
  g_registryRoot = hlvRegistryPathCreate(kClientKey, 0);
  if (!g_registryRoot || !hlvRegistrySetValue(g_registryRoot, "KsnSettings", kAutomaticSignIn | kQueueDashboard)) {
    std::fprintf(stderr, "vantrel_demo_home: cannot write the settings in %s\n", argv[1]);
    return 1;
  }
  const TestFarmServiceState demo;
  if (!connectSaveStoredLogin(argv[2], QString::fromStdString(demo.cid), QString::fromStdString(demo.kxd),
                              QString::fromStdString(demo.password))) {
    std::fprintf(stderr, "vantrel_demo_home: cannot write the stored login in %s\n", argv[1]);
    return 1;
  }
  hlvRegistryPathFree(g_registryRoot);
  g_registryRoot = nullptr;
  std::printf("demo home %s: automatic sign-in to %s as %s of %s\n", argv[1], argv[2], demo.kxd.c_str(),
              demo.cid.c_str());
  return 0;
}
