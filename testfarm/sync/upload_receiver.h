// The farm's side of direct file uploads (581,
// TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE): files arrive piece by piece
// and are written below a folder of the farm, by their server path
// (leading separators dropped, no "." or ".." components, no links).
//
// An announcement (no piece status 0x10002 = 1) creates or empties the file
// and is answered with a sync record of status 1; each piece appends its
// bytes (0x60007). The farm keeps no copy of the requests: install it with
// recordAtMost(581, 0) so that large files stay out of received().
//
// Test code only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "testfarm/message_server.h"

struct TestFarmUploadCounts {
  std::atomic<uint64_t> announcements{0};
  std::atomic<uint64_t> pieces{0};
  std::atomic<uint64_t> lastPieces{0};    // pieces that carried the last-piece flag
  std::atomic<uint64_t> largestPiece{0};  // bytes
};

// A handler writing below the folder; counts go to counts when given (it
// must outlive the handler). Announcements answer refuseStatus in 0x10002
// when it is not 1.
TestFarmHandler testFarmUploadReceiver(const std::string& folder, TestFarmUploadCounts* counts = nullptr,
                                       uint32_t refuseStatus = 1);
// Installs the receiver on the server for 581, unrecorded.
void testFarmInstallUploadReceiver(TestFarmServer& server, const std::string& folder,
                                   TestFarmUploadCounts* counts = nullptr);
