// Shared pieces of the transport tests: a TLS test farm the client trusts,
// with the per-user folder moved away and fixed waits scaled down.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvex/core/settings.h"
#include "tarvelon/protocol/header.h"
#include "testfarm/message_server.h"
#include "tests/support/test_env.h"

// The header of message 246 with parameters 1 and 0, no payload, sent by
// "HOST1", written out by hand from the documented layout.
inline std::array<uint8_t, 48> goldenOnlineCheckHeader() {
  return {
      0x00, 0x00, 0x00, 0xF6,  // type 246
      0x00, 0x00, 0x00, 0x01,  // parameter 1
      0x00, 0x00, 0x00, 0x00,  // parameter 2
      0x00, 0x00, 0x00, 0x30,  // length 48
      0x00, 0x00, 0x00, 0x00,  // CRC: none for an empty body
      0xF0, 0x01,              // magic
      0x00, 0x00,              // flags
      0x00, 0x00, 0x00, 0x00,  // uncompressed length
      'H',  'O',  'S',  'T',  '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
}

// Big-endian header bytes for hand-made messages.
inline std::vector<uint8_t> handHeader(uint32_t type, uint32_t length, uint32_t crc,
                                       uint16_t flags = 0, uint32_t rawLength = 0,
                                       uint16_t magic = 0xF001) {
  std::vector<uint8_t> h(48, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put32(0, type);
  put32(12, length);
  put32(16, crc);
  h[20] = static_cast<uint8_t>(magic >> 8);
  h[21] = static_cast<uint8_t>(magic);
  h[22] = static_cast<uint8_t>(flags >> 8);
  h[23] = static_cast<uint8_t>(flags);
  put32(24, rawLength);
  return h;
}

class FarmTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    farm_ = std::make_unique<TestFarmTlsServer>();
    ASSERT_TRUE(farm_->running());
    farm_->trustForClient();
  }
  void TearDown() override {
    farm_.reset();
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
    tarvelonMsgSetSenderName(nullptr);
    HomeTest::TearDown();
  }
  TestFarmTlsServer& farm() { return *farm_; }

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
};
