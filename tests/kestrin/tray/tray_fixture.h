// The tray servers on ports of the system's choosing, beside a TLS test farm
// with the service, and a session hook of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "halvex/container/container.h"
#include "tests/cloudapi/core/cloud_test_env.h"

struct HLV_LIST;

struct ContainerFree {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using Record = std::unique_ptr<HLV_CONTAINER, ContainerFree>;

// What the fake session hook puts into a request.
struct FakeSession {
  std::atomic<bool> signedIn{true};
  std::atomic<int> calls{0};
  std::string host;
  uint32_t port = 0;
  std::atomic<uint32_t> queueMask{0};
};

class TrayServerTest : public CloudFarmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the fake session hook over the session.
  void signIn();
  // A CLOUD_MESSAGE request of that code.
  static Record request(uint32_t code);
  // Sends through the tray client to our server; the reply or null.
  Record send(HLV_CONTAINER* request);
  // The reply's status (0 when there is no reply).
  uint32_t statusOf(uint32_t code);

  uint16_t requestPort() const;
  uint16_t jsonPort() const;
  FakeSession session_;
};

// A raw socket connected to 127.0.0.1:port, or -1.
int connectTo(uint16_t port);
// The peer closed the socket (bounded wait; bytes read meanwhile counted).
bool closedByPeer(int socket, size_t* bytesRead = nullptr);
