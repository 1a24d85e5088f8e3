/*
 * Checks whom the client accepts as a TLS server, when it resumes an earlier session, and how
 * opening a CLOUD_TRANSFER retries until the server reports that it is online. TlsTest uses the
 * fixture's farm, while TlsTrust starts servers of its own and switches the trusted CA between
 * them with trustForClient. That choice is a setting that outlasts the call, so the trust tests
 * clear the override before they end.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "tests/tarvelon/transport_fixture.h"

using TlsTest = FarmTest;

TEST_F(TlsTest, ConnectionKnowsItsPeer) {
  HLV_SSL* ssl = zqvCloudNetOpen("localhost", farm().port(), 0);
  ASSERT_NE(nullptr, ssl) << "a DNS name of the certificate verifies too";
  EXPECT_STREQ("localhost", hlvSslGetHost(ssl));
  EXPECT_EQ(farm().port(), hlvSslGetPort(ssl));
  EXPECT_EQ(0, hlvSslIsAborted(ssl));
  zqvCloudNetClose(ssl);
  EXPECT_EQ(nullptr, hlvSslGetHost(nullptr));
  EXPECT_EQ(0u, hlvSslGetPort(nullptr));
  EXPECT_EQ(nullptr, zqvCloudNetOpen(nullptr, farm().port(), 0));
  EXPECT_EQ(nullptr, zqvCloudNetOpen("127.0.0.1", 0, 0));
}

// The server's ticket arrives after the handshake: an answer must be read
// before the session can be kept.
TEST_F(TlsTest, NextConnectionToTheSameServerResumes) {
  auto openAndAsk = [&](const char* host) {
    CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(host, farm().port());
    // A transfer is used because opening one sends the online check and reads its answer, which is
    // when the ticket comes in. -1 marks a failed open, so it cannot pass for the 0 of a full
    // handshake.
    int resumed = transfer ? hlvSslResumed(transfer->ssl) : -1;
    zqvCloudTransferClose(transfer);
    return resumed;
  };
  EXPECT_EQ(0, openAndAsk("localhost")) << "nothing kept yet";
  EXPECT_EQ(1, openAndAsk("localhost"));
  EXPECT_EQ(1, openAndAsk("localhost")) << "the resumed connection's own ticket is kept too";
  EXPECT_EQ(0, openAndAsk("127.0.0.1")) << "a session is offered only to the host it was checked for";
  EXPECT_EQ(1, openAndAsk("127.0.0.1"));
  // A resumed connection asks too: five opens, five checks.
  EXPECT_EQ(5u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK));
  EXPECT_EQ(0, hlvSslResumed(nullptr));
}

TEST_F(TlsTest, TransferOpensAtOnceWhenOnline) {
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(farm().host(), farm().port());
  ASSERT_NE(nullptr, transfer);
  EXPECT_EQ(1u, transfer->state);
  EXPECT_EQ(farm().port(), transfer->port);
  EXPECT_STREQ(farm().host(), transfer->host);
  EXPECT_STREQ(zqvCloudSessionIdGet(), transfer->sessionId);
  EXPECT_NE(0u, transfer->openTime);
  EXPECT_EQ(1u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK));
  // The transfer keeps the connection on which it asked.
  EXPECT_EQ(1u, farm().connectionCount());
  zqvCloudTransferClose(transfer);
}

TEST_F(TlsTest, TransferOpensOnTheThirdAttempt) {
  std::atomic<int> asked{0};
  farm().on(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, [&](const TestFarmRequest&) {
    // Counts 1 and 2 answer status 2, count 3 answers 1, so the third attempt succeeds.
    return TestFarmReply::withStatus(++asked < 3 ? 2 : 1);
  });
  uint64_t start = hlvTickMs64();
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(farm().host(), farm().port());
  uint64_t elapsed = hlvTickMs64() - start;
  ASSERT_NE(nullptr, transfer);
  EXPECT_EQ(3, asked.load());
  EXPECT_EQ(3u, farm().connectionCount());
  EXPECT_GE(elapsed, 2 * hlvScaleMs(1000)) << "two pauses of a (scaled) second";
  zqvCloudTransferClose(transfer);

  asked = -100;  // never online now
  // Three more attempts only reach -97, still below 3.
  EXPECT_EQ(nullptr, zqvCloudTransferOpen(farm().host(), farm().port()));
  // The farm's count runs on: three connections from the first open plus three now.
  EXPECT_EQ(6u, farm().connectionCount()) << "three attempts, then give up";
}

TEST_F(TlsTest, TransferRefusesNullHostAndPortZero) {
  EXPECT_EQ(nullptr, zqvCloudTransferOpen(nullptr, farm().port()));
  EXPECT_EQ(nullptr, zqvCloudTransferOpen(farm().host(), 0));
  // Bad arguments are turned down before any connection is made.
  EXPECT_EQ(0u, farm().connectionCount());
  zqvCloudTransferClose(nullptr);
}

using TlsTrust = HomeTest;

TEST_F(TlsTrust, CertificateForAnotherHostIsRefused) {
  TestFarmTlsServer elsewhere("DNS:elsewhere.invalid");
  ASSERT_TRUE(elsewhere.running());
  // Its CA is trusted, so only the name in the certificate can cause the refusal.
  elsewhere.trustForClient();
  EXPECT_EQ(nullptr, zqvCloudNetOpen(elsewhere.host(), elsewhere.port(), 0));
  EXPECT_EQ(nullptr, zqvCloudTransferOpen(elsewhere.host(), elsewhere.port()));
  EXPECT_EQ(0u, elsewhere.receivedCount(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK));

  // The right name but a CA nobody trusts.
  TestFarmTlsServer untrusted;
  ASSERT_TRUE(untrusted.running());
  // The trust still points at the first server's CA.
  EXPECT_EQ(nullptr, zqvCloudNetOpen(untrusted.host(), untrusted.port(), 0));
  untrusted.trustForClient();
  HLV_SSL* ssl = zqvCloudNetOpen(untrusted.host(), untrusted.port(), 0);
  EXPECT_NE(nullptr, ssl) << "and accepted once its CA is trusted";
  zqvCloudNetClose(ssl);
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
}

TEST_F(TlsTrust, KeptSessionDoesNotOutliveTheTrustItWasCheckedUnder) {
  TestFarmTlsServer farm;
  ASSERT_TRUE(farm.running());
  farm.trustForClient();
  // The second open must resume, which proves a session was kept; without that the refusal at the
  // end would say nothing about kept sessions.
  for (int resumed : {0, 1}) {
    CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(farm.host(), farm.port());
    ASSERT_NE(nullptr, transfer);
    EXPECT_EQ(resumed, hlvSslResumed(transfer->ssl));
    zqvCloudTransferClose(transfer);
  }
  TestFarmTlsServer other;
  ASSERT_TRUE(other.running());
  other.trustForClient();  // the farm's CA is no longer trusted
  // The server is the same and still running, so only the changed trust can refuse it.
  EXPECT_EQ(nullptr, zqvCloudNetOpen(farm.host(), farm.port(), 0));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
}
