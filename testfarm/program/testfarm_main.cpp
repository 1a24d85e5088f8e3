// vantrel_testfarm: the loopback test farm as a program, for trying the
// client by hand: the TLS server answers as the service does for its demo
// studio. Prints what it serves, then serves until SIGINT or SIGTERM,
// whatever its standard input is (a terminal, nohup, CI), and removes its
// temporary certificate folder on the way out.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "testfarm/message_server.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"
#include "testfarm/udm/udm_server.h"

namespace {

const char* kUsage =
    "usage: vantrel_testfarm [--demo [--demo-output FOLDER]] [--help]\n"
    "\n"
    "Starts the loopback test farm on 127.0.0.1 (ephemeral ports) and serves\n"
    "until SIGINT (Ctrl-C) or SIGTERM:\n"
    "  the TLS message server (the service's 48-byte-header protocol), answering\n"
    "  the cloud API's requests as the service does for its demo studio, and\n"
    "  the plain-TCP tray server.\n"
    "It prints each server's port and the CA file that signs the TLS server's\n"
    "certificate; a client trusts it through VANTREL_TLS_CA_FILE (the printed\n"
    "export line). The CA file lives in a temporary folder that is removed when\n"
    "the farm stops.\n"
    "  --demo  the demo run's farm: a named farm with two render queues, a few\n"
    "          jobs of the demo account, credits and the queue dashboard in its\n"
    "          queue-status answers; two of its jobs and every job it accepts\n"
    "          render, one step every 4 seconds. The TLS port also takes the\n"
    "          UDM transfers: the projects of accepted jobs come in, and the\n"
    "          rendered frames go out (slice by slice, or all of a job's once\n"
    "          it is ready for download); a slice the client fetched counts\n"
    "          as downloaded\n"
    "  --demo-output FOLDER  the folder the two rendering seeded jobs were\n"
    "          submitted into: their records name FOLDER/<job name> as their\n"
    "          output folder, so that the client that recorded the same\n"
    "          folders fetches their frames\n";

// The signals that end the farm, blocked in every thread so that only the
// main thread's wait takes them.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  std::string demoOutput;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
      continue;
    }
    if (std::strcmp(argv[i], "--demo-output") == 0 && i + 1 < argc) {
      demoOutput = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "vantrel_testfarm: unknown argument '%s'\n\n%s", argv[i], kUsage);
    return 2;
  }
  sigset_t stop = stopSignals();
  // A shell starts a background job with SIGINT ignored; the farm stops on
  // it all the same. Blocked before any server thread starts, so that the
  // threads inherit the mask.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  TestFarmTlsServer farm;
  TestFarmTrayServer tray;
  TestFarmService service(farm);
  // The demo's jobs upload and download over UDM on the farm's port, and
  // render while the farm runs; what a step renders is served at once.
  std::unique_ptr<TestFarmUdm> udm;
  std::unique_ptr<TestFarmUdmFiles> served;
  std::unique_ptr<TestFarmDemoRender> render;
  if (demo) {
    service.with([&](TestFarmServiceState& state) {
      testFarmSeedDemoRun(state);
      state.demoOutputFolder = demoOutput;
    });
    udm = std::make_unique<TestFarmUdm>(farm);
    udm->with([](TestFarmUdmState& state) { testFarmUdmSeedDemo(state); });
    testFarmUdmReportDemoDownloads(*udm, service);
    served = std::make_unique<TestFarmUdmFiles>(*udm);
    render = std::make_unique<TestFarmDemoRender>(
        service, 0, [&served](TestFarmServiceState& state) { served->serve(state.files); });
  }
  if (!farm.running() || !tray.running()) {
    std::fprintf(stderr, "vantrel_testfarm: cannot start the servers\n");
    return 1;
  }
  std::printf("tls-port %u\ntray-port %u\nca-file %s\n", farm.port(), tray.port(), farm.caFile().c_str());
  std::printf("export VANTREL_TLS_CA_FILE=%s\n", farm.caFile().c_str());
  std::printf("serving on 127.0.0.1 until SIGINT or SIGTERM\n");
  std::fflush(stdout);

  int received = 0;
  sigwait(&stop, &received);
  std::printf("stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  return 0;
}
