// Account, user and settings requests (result forms: requests.h). Requests
// are general request records (tarvelonContainerRequest) unless a line
// names another layout.
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// 242 with a caller-built RENDER_ACCOUNT record. Status.
ZQV_CLOUD_STATUS zqvCloudKxdAdd(const char* host, uint32_t port, HLV_CONTAINER* account);
// 243: KXD account names joined with "," 0x70024. Status.
ZQV_CLOUD_STATUS zqvCloudKxdRemove(const char* host, uint32_t port, const char* kxdNames);
// 305: needs the CID; CID 0x70024. Record (0x10000 account count, 0x60001
// binary table of RENDER_ACCOUNT records).
HLV_CONTAINER* zqvCloudUserRenderAccounts(const char* host, uint32_t port, const char* cid);
// 306 with a caller-built RENDER_ACCOUNT record. Status.
ZQV_CLOUD_STATUS zqvCloudChangePassword(const char* host, uint32_t port, HLV_CONTAINER* account);
// 555, RENDER_ACCOUNT: KXD, UserEmailNotify. Status.
ZQV_CLOUD_STATUS zqvCloudUserEmailNotifyUpdate(const char* host, uint32_t port, const char* kxd,
                                               uint32_t notifyFlags);
// 259: needs the CID; CID 0x70024. List (leases, the lease id in 0x70002).
HLV_LIST* zqvCloudLeaseList(const char* host, uint32_t port, const char* cid);
// 276: CID 0x70027. List.
HLV_LIST* zqvCloudUserActivityList(const char* host, uint32_t port, const char* cid);
// 312: CID 0x70027, KXD 0x70028. List.
HLV_LIST* zqvCloudFtpUserList(const char* host, uint32_t port, const char* cid, const char* kxd);
// 311 with a caller-built FTP test request (tarvelonContainerFtpTest). Record.
HLV_CONTAINER* zqvCloudFtpTestConnection(const char* host, uint32_t port, HLV_CONTAINER* request);
// 353, connection layout: CID 0x70005, KXD 0x70004; nothing is sent when no
// connection opens. None.
void zqvCloudDisconnect(const char* host, uint32_t port, const char* cid, const char* kxd);
// 547: locale name 0x70024, a number 0x10025. Record (the text in 0x70027).
HLV_CONTAINER* zqvCloudLocaleCodepage(const char* host, uint32_t port, const char* locale,
                                      uint32_t number);
// 227: CID 0x70024, KXD 0x70027, measured upload and download rates 0x8002C,
// 0x8002D. Status.
ZQV_CLOUD_STATUS zqvCloudSetBandwidth(const char* host, uint32_t port, const char* cid,
                                      const char* kxd, double uploadRate, double downloadRate);
// 302: CID 0x70027, the download client's node and network path 0x70028,
// 0x70029. Transport.
ZQV_CLOUD_STATUS zqvCloudUpdateDownloadClient(const char* host, uint32_t port, const char* cid,
                                              const char* clientNode, const char* networkPath);
