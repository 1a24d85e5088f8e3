/*
 * Runs the tray request and JSON servers beside the test farm and gives tests two ways to reach
 * them. send() and statusOf() go through the real tray client, which finds the server by the port
 * setting that SetUp writes, while connectTo() and closedByPeer() work on bare sockets. After
 * signIn() the hook fills requests from session_, which a test may change between requests.
 * TearDown waits for the servers to finish before session_ goes away, because the hook holds a
 * plain pointer to it.
 */
#include "tests/kestrin/tray/tray_fixture.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_client.h"
#include "kestrin/shell/tray/tray_peer.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tests/support/wait.h"

namespace {

// Returns 0 for a signed-out session and 1 once the fields are filled in. Both outcomes add to
// calls, so a test can prove that a refused peer never got as far as the hook.
int fakeSessionHook(HLV_CONTAINER* request, void* argument) {
  auto* session = static_cast<FakeSession*>(argument);
  session->calls.fetch_add(1);
  if (!session->signedIn) {
    hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_URL, "<no connection>");
    hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO, 0u);
    return 0;
  }
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_URL, session->host.c_str());
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO, session->port);
  hlvContainerSet(request, CLOUD_MESSAGE_CID, "studio-1");
  hlvContainerSet(request, CLOUD_MESSAGE_LID, "lease-1");
  hlvContainerSet(request, CLOUD_MESSAGE_KXD, "artist");
  hlvContainerSet(request, CLOUD_MESSAGE_USERNAME, "Artist");
  hlvContainerSet(request, CLOUD_MESSAGE_STUDIO_NAME, "Studio");
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_QUEUE_MASK, session->queueMask.load());
  return 1;
}

}  // namespace

void TrayServerTest::SetUp() {
  CloudFarmTest::SetUp();
  session_.host = host();
  session_.port = port();
  hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, "0");
  // Both ports are given as 0, so the real numbers exist only after the servers have bound. The
  // client's port setting therefore has to wait for the line below.
  ASSERT_EQ(1, zqvCloudSysTrayServerStart(0, 0));
  ASSERT_EVENTUALLY(requestPort() != 0 && jsonPort() != 0);
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(requestPort()).c_str());
}

void TrayServerTest::TearDown() {
  zqvCloudSysTrayServerStop();
  EXPECT_EVENTUALLY(trayServerAcceptLoops() == 0);
  EXPECT_EVENTUALLY(trayServerConnections() == 0);
  trayServerResetForTests();
  trayPeerSetUidLookup(nullptr);
  // The last three are set by single tests, not by SetUp. Clearing them here also covers a test
  // that ended early on a failed assertion.
  for (HLV_SETTING_ID id : {HLV_SETTING_PORT_JSON_REQUEST, HLV_SETTING_PORT_TRAY, HLV_SETTING_TRAY_MAX_CONNECTIONS,
                            HLV_SETTING_TRAY_IDLE_MS, HLV_SETTING_TRAY_PAYLOAD_LIMIT})
    hlvSettingOverride(id, nullptr);
  for (HLV_CONTAINER* event : drainEvents()) hlvContainerFree(event);
  CloudFarmTest::TearDown();
}

void TrayServerTest::signIn() { zqvCloudSysTraySetRequestHook(fakeSessionHook, &session_); }

Record TrayServerTest::request(uint32_t code) {
  Record r(tarvelonContainerCloudMessage());
  hlvContainerSet(r.get(), CLOUD_MESSAGE_MSG_TYPE, code);
  return r;
}

Record TrayServerTest::send(HLV_CONTAINER* request) { return Record(zqvCloudSysTrayRequest(request)); }

uint32_t TrayServerTest::statusOf(uint32_t code) {
  Record reply = send(request(code).get());
  return reply ? hlvContainerInternalGetUint(reply.get(), CLOUD_MESSAGE_STATUS) : 0;
}

uint16_t TrayServerTest::requestPort() const { return trayServerBoundPort(false); }
uint16_t TrayServerTest::jsonPort() const { return trayServerBoundPort(true); }

int connectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool closedByPeer(int socket, size_t* bytesRead) {
  size_t total = 0;
  bool closed = waitUntil([&] {
    pollfd p{socket, POLLIN, 0};
    // A poll that finds nothing within 10 ms just tries again. End of stream and a receive error,
    // such as a reset, both count as closed.
    if (poll(&p, 1, 10) <= 0) return false;
    char buffer[256];
    ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n > 0) total += static_cast<size_t>(n);
    return n <= 0;
  });
  if (bytesRead) *bytesRead = total;
  return closed;
}
