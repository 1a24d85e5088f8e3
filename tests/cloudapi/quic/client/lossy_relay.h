// A UDP relay on the loopback between one QUIC client and a server that
// drops a fixed share of the datagrams each way, so that tests meet lost
// packets, and the transport's retransmissions, on every run; or that holds
// the client's full datagrams back until the client pauses and then passes
// them on in one burst, so that the server reads them together and answers
// with one acknowledgement, long after what it sent meanwhile.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

class LossyRelay {
 public:
  struct Faults {
    unsigned dropEvery = 0;        // every dropEvery-th datagram of each direction is dropped (0: none)
    size_t holdFromClientAt = 0;   // client datagrams of at least this size wait for its pause (0: none)
    std::chrono::milliseconds pause{5};  // how long the client sends nothing held before they go
    std::chrono::milliseconds serverDelay{0};  // how late each datagram of the server arrives
  };
  // Drops every `dropEvery`-th datagram of each direction (0 drops none).
  LossyRelay(uint16_t serverPort, unsigned dropEvery) : LossyRelay(serverPort, Faults{dropEvery, 0, {}, {}}) {}
  LossyRelay(uint16_t serverPort, Faults faults);
  ~LossyRelay();
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  // Where the client connects; 0 when the relay could not start.
  uint16_t port() const { return port_; }
  uint64_t dropped() const { return dropped_.load(); }
  // Bursts of held datagrams passed on so far.
  uint64_t bursts() const { return bursts_.load(); }

 private:
  void run();

  int front_ = -1;  // the client's side
  int back_ = -1;   // connected to the server
  int wake_ = -1;
  uint16_t port_ = 0;
  Faults faults_;
  std::atomic<uint64_t> dropped_{0};
  std::atomic<uint64_t> bursts_{0};
  std::thread thread_;
};
