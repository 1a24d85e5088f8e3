// vantrel_testfarm: the loopback test farm as a program, for trying the
// client by hand: the TLS server answers as the service does for its demo
// studio. Prints the ports and the CA file to trust, then serves until its
// standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"

int main() {
  TestFarmTlsServer farm;
  TestFarmTrayServer tray;
  TestFarmService service(farm);
  if (!farm.running() || !tray.running()) {
    std::fprintf(stderr, "vantrel_testfarm: cannot start the servers\n");
    return 1;
  }
  std::printf("tls-port %u\ntray-port %u\nca-file %s\n", farm.port(), tray.port(),
              farm.caFile().c_str());
  std::printf("export VANTREL_TLS_CA_FILE=%s\n", farm.caFile().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
