// Small request and answer messages over the TLS message connection to the
// test farm, the peer of the small QUIC exchanges. Kept apart from the QUIC
// client's headers, which name some message types of their own.
#pragma once

#include <memory>
#include <string>

class TestFarmTlsServer;

class BenchTlsExchangeFarm {
 public:
  // The farm answers every request at once with `answer` (uncompressed).
  explicit BenchTlsExchangeFarm(const std::string& answer);
  ~BenchTlsExchangeFarm();
  // Seconds for `total` exchanges of `request` spread over `threads` threads,
  // each on a connection of its own (zqvCloudWriteMsg, zqvCloudReadMsg); -1
  // when one failed. Makes the client trust the farm (tls.ca_file).
  double exchanges(const std::string& request, int threads, int total);

 private:
  std::unique_ptr<TestFarmTlsServer> server_;
};
