/*
 * Checks what runs on top of a connection: the watchdog over transfers, UDM requests and the
 * server registry, the session id, the progress text, and the UDM_PACKET format in memory and over
 * TLS. A watch ties an open transfer to a record; the transfer renews the record's last-update
 * stamp, and a watchdog round that finds it too old aborts the connection, sets a flag and raises
 * the error count. The watchdog reads the record while the watch lasts, so a test must remove the
 * watch or close the transfer before the record is freed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/util/text/format.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "tarvelon/transfer/udm_packet.h"
#include "tests/support/wait.h"
#include "tests/tarvelon/transport_fixture.h"

namespace {

// Owns its container for the length of a test. It must not be copied, since both copies would free
// the same one.
struct Record {
  HLV_CONTAINER* c = tarvelonContainerUdmTransfer();
  ~Record() { hlvContainerFree(c); }
};

uint32_t errorCount(const Record& record) {
  return hlvContainerInternalGetUint(record.c, UDM_TRANSFER_ERROR_COUNT);
}

// A stale watch on a handle of its own. Every round looks at all entries, so
// once the sentinel has fired, one whole round has passed over the others
// since it went stale.
struct Sentinel {
  CLOUD_TRANSFER* transfer;
  Record record;
  // record is built by its own initialiser after transfer, before this body runs, so the watch
  // gets a live container.
  explicit Sentinel(const TestFarmTlsServer& farm) : transfer(zqvCloudTransferOpen(farm.host(), farm.port())) {
    EXPECT_NE(nullptr, transfer);
    zqvCloudTransferWatchAdd(transfer, record.c);
    // Written after the watch is added, because adding sets a fresh stamp that would overwrite it;
    // 1 is far in the past.
    hlvContainerSet(record.c, UDM_TRANSFER_THREAD_LAST_UPDATE, 1u);
  }
  // Closing ends the watch while record still exists, as members are destroyed only after this
  // body.
  ~Sentinel() { zqvCloudTransferClose(transfer); }
  bool fired() const { return errorCount(record) == 1; }
};

}  // namespace

using TransferTest = FarmTest;

TEST_F(TransferTest, WatchdogAbortsAStalledRead) {
  // Called first by each watchdog test; a call after another test's must return 1 as well.
  ASSERT_EQ(1, zqvCloudTransferInit());
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, [](const TestFarmRequest&) {
    TestFarmReply reply = TestFarmReply::withStatus(1);
    reply.delayMs = 60000;  // a server that never answers in time
    return reply;
  });
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(farm().host(), farm().port());
  ASSERT_NE(nullptr, transfer);
  Record record;
  ASSERT_EQ(1, zqvCloudTransferWatchAdd(transfer, record.c));
  EXPECT_NE(0u, hlvContainerInternalGetUint(record.c, UDM_TRANSFER_THREAD_LAST_UPDATE));

  uint64_t start = hlvTickMs64();
  HLV_CONTAINER* request = tarvelonContainerUdmTransfer();
  // Blocks this thread with nothing renewing the stamp, so the call can only come back early if
  // the watchdog aborts the connection under it.
  EXPECT_EQ(nullptr, zqvCloudSendConGetCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, nullptr,
                                           nullptr, request));
  hlvContainerFree(request);
  // Half the farm's 60 second delay: a return below it cannot be the late answer.
  EXPECT_LT(hlvTickMs64() - start, 30000u);
  EXPECT_EQ(1, hlvSslIsAborted(transfer->ssl));
  EXPECT_TRUE(hlvContainerIsFlagSet2(record.c, UDM_TRANSFER_FLAGS_OID, 0x200000));
  // Further rounds must not count again.
  Sentinel later(farm());
  // The stalled transfer is still watched here, so the round that fires the sentinel has looked at
  // it again.
  ASSERT_EVENTUALLY(later.fired());
  EXPECT_EQ(1u, errorCount(record));

  EXPECT_EQ(1, zqvCloudTransferWatchRemove(transfer, record.c));
  EXPECT_EQ(0, zqvCloudTransferWatchRemove(transfer, record.c));
  zqvCloudTransferClose(transfer);
}

TEST_F(TransferTest, WatchdogSparesRecordsMarkedForDeletionAndClosedHandles) {
  ASSERT_EQ(1, zqvCloudTransferInit());
  CLOUD_TRANSFER* marked = zqvCloudTransferOpen(farm().host(), farm().port());
  CLOUD_TRANSFER* closed = zqvCloudTransferOpen(farm().host(), farm().port());
  ASSERT_NE(nullptr, marked);
  ASSERT_NE(nullptr, closed);
  Record deleting, other;
  // The mark that makes the watchdog pass over the record however old its stamp is.
  hlvContainerFlagSet2(deleting.c, UDM_TRANSFER_FLAGS_OID, 0x100);
  zqvCloudTransferWatchAdd(marked, deleting.c);
  zqvCloudTransferWatchAdd(closed, other.c);
  zqvCloudTransferClose(closed);  // its entry goes with it
  // Made stale only after the adds, which write the stamp themselves.
  hlvContainerSet(deleting.c, UDM_TRANSFER_THREAD_LAST_UPDATE, 1u);
  hlvContainerSet(other.c, UDM_TRANSFER_THREAD_LAST_UPDATE, 1u);
  // Created last, so that when it fires a full round has run since both stamps went stale.
  Sentinel stale(farm());
  ASSERT_EVENTUALLY(stale.fired());
  EXPECT_EQ(0, hlvSslIsAborted(marked->ssl));
  EXPECT_EQ(0u, errorCount(deleting));
  EXPECT_EQ(0u, errorCount(other));
  zqvCloudTransferClose(marked);
}

TEST_F(TransferTest, WatchdogSparesATransferStampedMoreOftenThanItsScaledLimit) {
  // At the tests' scale the limit is 180 ms: a whole-second stamp would look
  // stale for most of every second however often it is renewed.
  ASSERT_EQ(1, zqvCloudTransferInit());
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(farm().host(), farm().port());
  ASSERT_NE(nullptr, transfer);
  Record busy;
  ASSERT_EQ(1, zqvCloudTransferWatchAdd(transfer, busy.c));
  std::atomic<bool> stamping{true};
  std::thread progress([&] {
    while (stamping) {
      // One stamp about every 10 ms against a limit of 180 ms leaves room for a slow thread.
      zqvCloudTransferStamp(busy.c);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the transfer's own pace
    }
  });
  // Forty rounds pass over it (each sentinel fires in a round after it was
  // made): more than a second of progress.
  for (int round = 0; round < 40 && errorCount(busy) == 0; ++round) {
    Sentinel stale(farm());
    // Not an ASSERT: leaving the test here would destroy a joinable thread, which ends the whole
    // process.
    EXPECT_EVENTUALLY(stale.fired());
  }
  stamping = false;
  progress.join();
  EXPECT_EQ(0u, errorCount(busy));
  EXPECT_EQ(0, hlvSslIsAborted(transfer->ssl));
  zqvCloudTransferClose(transfer);
}

TEST_F(TransferTest, UdmRequestSendsTheRecordItself) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, [](const TestFarmRequest& request) {
    HLV_CONTAINER* record = request.container();
    TestFarmReply reply = TestFarmReply::withContainer(record, 1);
    hlvContainerFree(record);
    return reply;
  });
  HLV_SSL* session = zqvCloudNetOpen(farm().host(), farm().port(), 0);
  ASSERT_NE(nullptr, session);
  Record record;
  hlvContainerSet(record.c, UDM_TRANSFER_UID, "T-1");
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_CONTAINER* answer = zqvCloudUdmRequest(session, record.c, 2, &status);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, status);
  // The command is written into the caller's record, not into a copy.
  EXPECT_EQ(2u, hlvContainerInternalGetUint(record.c, UDM_TRANSFER_REQUEST_COMMAND));
  EXPECT_EQ(2u, hlvContainerInternalGetUint(answer, UDM_TRANSFER_REQUEST_COMMAND));
  EXPECT_STREQ("T-1", hlvContainerInternalGetStr(answer, UDM_TRANSFER_UID));
  hlvContainerFree(answer);

  // A delivery run in progress: nothing is sent, the status stays.
  hlvContainerFlagSet2(record.c, UDM_TRANSFER_FLAGS_OID, 0x4);
  // A value the call would not produce itself, so finding it again shows status was left alone.
  status = static_cast<ZQV_CLOUD_STATUS>(77);
  EXPECT_EQ(nullptr, zqvCloudUdmRequest(session, record.c, 6, &status));
  EXPECT_EQ(77u, status);
  // Still 2, not 6: the check of the flag comes before the record is changed.
  EXPECT_EQ(2u, hlvContainerInternalGetUint(record.c, UDM_TRANSFER_REQUEST_COMMAND));
  EXPECT_EQ(1u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST));
  zqvCloudNetClose(session);
}

TEST_F(TransferTest, UdmServerRegistry) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  EXPECT_EQ(1, zqvCloudUdmServerAdd(farm().host(), farm().port()));
  EXPECT_EQ(0, zqvCloudUdmServerAdd(farm().host(), farm().port())) << "once";
  EXPECT_EQ(0, zqvCloudUdmServerAdd(nullptr, farm().port()));
  // Started only to get a port, then stopped so that nothing listens there.
  TestFarmTlsServer gone;
  uint16_t gonePort = gone.port();
  gone.stop();
  EXPECT_EQ(0, zqvCloudUdmServerAdd("127.0.0.1", gonePort)) << "unreachable";

  EXPECT_EQ(1, zqvCloudUdmServersNotify());
  bool found = false;
  for (const TestFarmRequest& r : farm().received()) {
    // Other message types are in the record too, and adding the server may have sent requests of
    // this type, so the command is what picks out the notice.
    if (r.header.type != TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST) continue;
    HLV_CONTAINER* notice = r.container();
    if (hlvContainerInternalGetUint(notice, UDM_TRANSFER_REQUEST_COMMAND) == ZQV_UDM_COMMAND_SHUTDOWN) {
      found = true;
      EXPECT_STREQ(zqvCloudSessionIdGet(), hlvContainerInternalGetStr(notice, UDM_TRANSFER_SESSION_ID));
    }
    hlvContainerFree(notice);
  }
  EXPECT_TRUE(found);
  // Empties the registry, after which a notification reaches no server. The registry is not tied
  // to a handle, so entries left behind would carry over to later tests.
  EXPECT_EQ(1, zqvCloudUdmServersClose());
  EXPECT_EQ(0, zqvCloudUdmServersNotify());
}

TEST(TransferSession, IdIsStableAndNamesThisComputer) {
  std::string id = zqvCloudSessionIdGet();
  EXPECT_EQ(id, zqvCloudSessionIdGet());
  EXPECT_EQ(0u, id.find(hlvSystemGetComputerName()));
  EXPECT_GT(id.size(), std::strlen(hlvSystemGetComputerName()) + 4);
}

TEST(TransferRate, TextFromProgress) {
  Record record;
  EXPECT_EQ(0, zqvCloudTransferRateText(record.c)) << "nothing moved yet";
  uint32_t now = hlvTimeSeconds();
  // Ten seconds for 50 MiB of 100 MiB: 419430400 bits over 10 s is 41943040 bit/s, and the other
  // half needs 10 s more.
  hlvContainerSet(record.c, UDM_TRANSFER_START_TIME, now - 10);
  hlvContainerSetUint64(record.c, UDM_TRANSFER_TRANSFER_SIZE, 100ull << 20);
  hlvContainerSetUint64(record.c, UDM_TRANSFER_BYTES_TRANSFERRED, 50ull << 20);
  ASSERT_EQ(1, zqvCloudTransferRateText(record.c));
  double rate = hlvContainerGetDouble(record.c, UDM_TRANSFER_TRANSFER_RATE_BPS);
  // A tick to 11 s lowers the rate to about 38.1 million, still within the 15 percent.
  EXPECT_NEAR((50ull << 23) / 10.0, rate, rate * 0.15);  // the clock may tick meanwhile
  EXPECT_NEAR(10.0, hlvContainerInternalGetUint(record.c, UDM_TRANSFER_REMAINING_TIME), 1.0);
  EXPECT_EQ(50u, hlvContainerInternalGetUint(record.c, UDM_TRANSFER_PCT_COMPLETE));
  EXPECT_GT(hlvContainerGetDouble(record.c, UDM_TRANSFER_MAX_TRANSFER_RATE_BPS), 0.0);
  std::string eta = hlvContainerInternalGetStr(record.c, UDM_TRANSFER_ETA);
  // The text is built from the percentage stored before this call, 0, although the field checked
  // above already holds 50; the next call shows 50%.
  EXPECT_EQ(0u, eta.find("100MB 0%  ")) << eta << ": the previous percentage, two spaces";

  // With this protocol value one space follows the percentage, not two.
  hlvContainerSet(record.c, UDM_TRANSFER_PROTOCOL, 2u);
  ASSERT_EQ(1, zqvCloudTransferRateText(record.c));
  eta = hlvContainerInternalGetStr(record.c, UDM_TRANSFER_ETA);
  EXPECT_EQ(0u, eta.find("100MB 50% ")) << eta;
  EXPECT_EQ(std::string::npos, eta.find("  ")) << eta;
}

TEST(UdmPacket, FieldsAndTheirLimits) {
  UDM_PACKET* p = zqvCloudUdmPacketCreate(337, std::string(80, 'n').c_str(), 16);
  ASSERT_NE(nullptr, p);
  // A name that is too long is cut to 63 characters, whereas text over 510 and info over 95
  // characters are replaced by a placeholder.
  EXPECT_EQ(63u, std::strlen(zqvCloudUdmPacketName(p)));
  EXPECT_EQ(16u, zqvCloudUdmPacketCapacity(p));
  EXPECT_EQ(0, zqvCloudUdmPacketSetLength(p, 17));
  EXPECT_EQ(1, zqvCloudUdmPacketSetLength(p, 16));
  EXPECT_EQ(764u + 16, zqvCloudUdmPacketTotalLength(p));

  zqvCloudUdmPacketSetText(p, std::string(510, 't').c_str());
  EXPECT_EQ(510u, std::strlen(zqvCloudUdmPacketText(p)));
  zqvCloudUdmPacketSetText(p, std::string(511, 't').c_str());
  EXPECT_STREQ("<n/a>", zqvCloudUdmPacketText(p));
  zqvCloudUdmPacketSetInfo(p, std::string(95, 'i').c_str());
  EXPECT_EQ(95u, std::strlen(zqvCloudUdmPacketInfo(p)));
  zqvCloudUdmPacketSetInfo(p, std::string(96, 'i').c_str());
  EXPECT_STREQ("<n/a>", zqvCloudUdmPacketInfo(p));

  // Byte order pinned by hand: type and total big-endian, the rest little.
  zqvCloudUdmPacketSetNumber(p, 0x01020304);
  zqvCloudUdmPacketSetPosition(p, 0x1122334455667788ull);
  const uint8_t* b = zqvCloudUdmPacketBytes(p);
  // 337 is 0x151 and the total of 780 is 0x30C, so the last two bytes are 01 51 and 03 0C.
  EXPECT_EQ(std::vector<uint8_t>({0, 0, 0x01, 0x51}), std::vector<uint8_t>(b, b + 4));
  EXPECT_EQ(std::vector<uint8_t>({0, 0, 0x03, 0x0C}), std::vector<uint8_t>(b + 4, b + 8));
  EXPECT_EQ(std::vector<uint8_t>({4, 3, 2, 1}), std::vector<uint8_t>(b + 684, b + 688));
  EXPECT_EQ(0x88, b[704]);
  EXPECT_EQ(16, b[720]);
  zqvCloudUdmPacketFree(p);
}

TEST(UdmPacket, ResetMakesTheHeaderNewForTheNextRequest) {
  UDM_PACKET* p = zqvCloudUdmPacketCreate(338, "T-1", 16);
  zqvCloudUdmPacketSetNumber(p, 7);
  zqvCloudUdmPacketSetFlags(p, UDM_PACKET_FLAG_DONE);
  zqvCloudUdmPacketSetUser(p, 99);
  zqvCloudUdmPacketSetInfo(p, "50%");
  zqvCloudUdmPacketSetLength(p, 16);
  std::memset(zqvCloudUdmPacketPayload(p), 0xAB, 16);
  zqvCloudUdmPacketReset(p, 337, "T-2");
  UDM_PACKET* fresh = zqvCloudUdmPacketCreate(337, "T-2", 16);
  // Compares the entire header, so a byte left over from the fields set above would show.
  EXPECT_EQ(0, std::memcmp(zqvCloudUdmPacketBytes(fresh), zqvCloudUdmPacketBytes(p), UDM_PACKET_HEADER_SIZE))
      << "a header as a new packet's";
  EXPECT_EQ(0xAB, zqvCloudUdmPacketPayload(p)[15]) << "the room is left as it is";
  zqvCloudUdmPacketFree(fresh);
  zqvCloudUdmPacketFree(p);
  zqvCloudUdmPacketReset(nullptr, 337, "T-3");
}

TEST(UdmPacket, HeaderLoadsAloneOnlyWhenItsLengthsAgree) {
  // A sent header: 8 payload bytes announced by both length fields.
  UDM_PACKET* sent = zqvCloudUdmPacketCreate(337, "T-9", 16);
  zqvCloudUdmPacketSetNumber(sent, 3);
  zqvCloudUdmPacketSetLength(sent, 8);
  std::vector<uint8_t> header(zqvCloudUdmPacketBytes(sent), zqvCloudUdmPacketBytes(sent) + UDM_PACKET_HEADER_SIZE);
  zqvCloudUdmPacketFree(sent);
  auto withLengths = [&](uint32_t total, uint8_t length) {
    std::vector<uint8_t> h = header;
    // The total goes into bytes 4 to 7, high byte first. At 720 only the low byte of the length is
    // changed; the rest are 0 because the header was made with 8.
    h[4] = static_cast<uint8_t>(total >> 24);
    h[5] = static_cast<uint8_t>(total >> 16);
    h[6] = static_cast<uint8_t>(total >> 8);
    h[7] = static_cast<uint8_t>(total);
    h[720] = length;
    return h;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> header;
    // 1 means loaded, 2 refused. With a 764-byte header and a capacity of 16: 772 announces 8
    // payload bytes while the length says 9; 781 and 17 agree but do not fit; 100 is shorter than
    // the header.
    int result;
  } cases[] = {
      {"agreeing", header, 1},
      {"length fields disagree", withLengths(764 + 8, 9), 2},
      {"beyond the capacity", withLengths(764 + 17, 17), 2},
      {"total below the header", withLengths(100, 0), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UDM_PACKET* in = zqvCloudUdmPacketCreate(338, "old", 16);
    std::memset(zqvCloudUdmPacketPayload(in), 0xAB, 16);
    EXPECT_EQ(c.result, zqvCloudUdmPacketLoadHeader(in, c.header.data()));
    EXPECT_EQ(c.result == 1 ? 337u : 338u, zqvCloudUdmPacketType(in)) << "a refused header changes nothing";
    EXPECT_STREQ(c.result == 1 ? "T-9" : "old", zqvCloudUdmPacketName(in));
    EXPECT_EQ(c.result == 1 ? 8u : 0u, zqvCloudUdmPacketLength(in));
    EXPECT_EQ(0xAB, zqvCloudUdmPacketPayload(in)[0]) << "the payload is the reader's to fill";
    zqvCloudUdmPacketFree(in);
  }
}

using UdmPacketStream = FarmTest;

TEST_F(UdmPacketStream, RoundTripOverTls) {
  // A server that answers every packet with a reply of the same number.
  farm().onConnection([](TestFarmConnection& connection) {
    UDM_PACKET* in = zqvCloudUdmPacketCreate(0, "", 1 << 20);
    for (;;) {
      uint8_t header[UDM_PACKET_HEADER_SIZE];
      // Fails when the client closes, which is how the loop normally ends.
      if (!connection.readExact(header, sizeof header)) break;
      // The total in the header includes the header, so the rest is how many payload bytes to
      // read.
      size_t length = zqvCloudUdmPacketHeaderTotal(header) - UDM_PACKET_HEADER_SIZE;
      std::vector<uint8_t> payload(length);
      if (length && !connection.readExact(payload.data(), length)) break;
      if (zqvCloudUdmPacketLoad(in, header, payload.data(), length) != 1) break;
      // The request's text chooses the reply length: 64 bytes for "too long", otherwise 4.
      bool tooLong = std::strcmp(zqvCloudUdmPacketText(in), "too long") == 0;
      UDM_PACKET* out = zqvCloudUdmPacketCreate(zqvCloudUdmPacketType(in), zqvCloudUdmPacketName(in), 64);
      zqvCloudUdmPacketSetNumber(out, zqvCloudUdmPacketNumber(in));
      zqvCloudUdmPacketSetInfo(out, "42% done");
      zqvCloudUdmPacketSetRate(out, 1.5e6);
      zqvCloudUdmPacketSetFlags(out, UDM_PACKET_FLAG_DONE);
      // Sends the position back in another field, so the client can check that it arrived.
      zqvCloudUdmPacketSetUser(out, zqvCloudUdmPacketPosition(in));
      zqvCloudUdmPacketSetLength(out, tooLong ? 64 : 4);
      std::memcpy(zqvCloudUdmPacketPayload(out), "back", 4);
      bool sent = connection.writeAll(zqvCloudUdmPacketBytes(out), zqvCloudUdmPacketTotalLength(out));
      zqvCloudUdmPacketFree(out);
      if (!sent) break;
    }
    zqvCloudUdmPacketFree(in);
  });
  HLV_SSL* ssl = zqvCloudNetOpen(farm().host(), farm().port(), 0);
  ASSERT_NE(nullptr, ssl);
  UDM_PACKET* packet = zqvCloudUdmPacketCreate(337, "T-7", 1 << 20);
  zqvCloudUdmPacketSetNumber(packet, 5);
  zqvCloudUdmPacketSetPosition(packet, 5ull << 20);
  zqvCloudUdmPacketSetText(packet, "/projects/scene.ma");
  zqvCloudUdmPacketSetLength(packet, 1 << 20);
  std::memset(zqvCloudUdmPacketPayload(packet), 0xAB, 1 << 20);
  ASSERT_EQ(1, zqvCloudUdmPacketWrite(ssl, packet));
  // The reply is read into the packet that was just sent, overwriting its fields; 4 payload bytes
  // replace the length of 1 MiB.
  ASSERT_EQ(1, zqvCloudUdmPacketRead(ssl, packet));
  EXPECT_EQ(337u, zqvCloudUdmPacketType(packet));
  EXPECT_STREQ("T-7", zqvCloudUdmPacketName(packet));
  EXPECT_EQ(5u, zqvCloudUdmPacketNumber(packet));
  EXPECT_STREQ("42% done", zqvCloudUdmPacketInfo(packet));
  EXPECT_DOUBLE_EQ(1.5e6, zqvCloudUdmPacketRate(packet));
  EXPECT_EQ(UDM_PACKET_FLAG_DONE, zqvCloudUdmPacketFlags(packet));
  EXPECT_EQ(5ull << 20, zqvCloudUdmPacketUser(packet));
  EXPECT_EQ(4u, zqvCloudUdmPacketLength(packet));
  EXPECT_EQ(0, std::memcmp("back", zqvCloudUdmPacketPayload(packet), 4));
  EXPECT_EQ(1u << 20, zqvCloudUdmPacketCapacity(packet)) << "the peer's capacity is not ours";
  zqvCloudUdmPacketFree(packet);

  // A reply longer than the packet can hold.
  UDM_PACKET* small = zqvCloudUdmPacketCreate(338, "T-7", 16);
  zqvCloudUdmPacketSetText(small, "too long");
  // The server answers with 64 bytes, four times what this packet holds, so the read must return
  // 2.
  ASSERT_EQ(1, zqvCloudUdmPacketWrite(ssl, small));
  EXPECT_EQ(2, zqvCloudUdmPacketRead(ssl, small));
  EXPECT_EQ(0u, zqvCloudUdmPacketLength(small)) << "nothing of the packet changes";
  zqvCloudUdmPacketFree(small);
  zqvCloudNetClose(ssl);
  EXPECT_EQ(2, zqvCloudUdmPacketRead(nullptr, nullptr));
}
