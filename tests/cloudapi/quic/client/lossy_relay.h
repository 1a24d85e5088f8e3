// A UDP relay on the loopback between one QUIC client and a server that
// drops a fixed share of the datagrams each way, so that tests meet lost
// packets, and the transport's retransmissions, on every run.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class LossyRelay {
 public:
  // Drops every `dropEvery`-th datagram of each direction (0 drops none).
  LossyRelay(uint16_t serverPort, unsigned dropEvery);
  ~LossyRelay();
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  // Where the client connects; 0 when the relay could not start.
  uint16_t port() const { return port_; }
  uint64_t dropped() const { return dropped_.load(); }

 private:
  void run();

  int front_ = -1;  // the client's side
  int back_ = -1;   // connected to the server
  int wake_ = -1;
  uint16_t port_ = 0;
  unsigned dropEvery_;
  std::atomic<uint64_t> dropped_{0};
  std::thread thread_;
};
