// Farm, plug-in, rate and project requests (result forms: requests.h).
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// 488, needs the CID; render-pool layout: CID 0x70000, KXD 0x70001, LID
// 0x70002, 0x70003, 0x70004, 0x60005, 0x10006 and 0x70007 set empty. The
// answer's node table (binary table 0x60005) as a new container list, null
// when the answer has none; the answer is freed.
HLV_LIST* zqvCloudRenderFarmList(const char* host, uint32_t port, const char* cid, const char* kxd,
                                 const char* lid);
// 489, needs the CID; render-pool layout: CID 0x70000, KXD 0x70001, LID
// 0x70002, pool name 0x70003, VM profile name 0x70004, node count 0x10006,
// node prefix 0x70007, 0x60005 empty. Status; 3 without the CID.
ZQV_CLOUD_STATUS zqvCloudCreateRenderPool(const char* host, uint32_t port, const char* cid, const char* kxd,
                              const char* lid, const char* vmProfileName, uint32_t nodeCount,
                              const char* nodePrefix, const char* poolName);
// 341 without payload. Record (0x60000 binary table of plug-in records, 0x70001
// a text for the plug-in installer).
HLV_CONTAINER* zqvCloudPluginInfo(const char* host, uint32_t port);
// 342: needs the KXD and the list; KXD 0x70024, the plug-in container list as
// binary table 0x60026, the client type 0x10025. Status or transport.
ZQV_CLOUD_STATUS zqvCloudSetUserPlugins(const char* host, uint32_t port, const char* kxd,
                                        HLV_LIST* plugins);
// 457, general request: the plug-in's server key (KSN_PLUGIN_KEY of a 341
// record) as 0x70024. Record (KSN_PLUGIN_PACKAGE_FILE_LIST, the package's
// file list text; KSN_PLUGIN_PACKAGE_ARCHIVE, its tar.gz bytes); null
// without a key.
HLV_CONTAINER* zqvCloudPluginPackage(const char* host, uint32_t port, const char* key);
// 258 without payload. List.
HLV_LIST* zqvCloudPpiList(const char* host, uint32_t port);
// 300 without payload. Record.
HLV_CONTAINER* zqvCloudRenderRate(const char* host, uint32_t port);
// 477, root-project layout: command 0x10001, flags 0x10003, the studio name
// 0x70002, the search text 0x70000. Record (entries as binary table 0x60004).
HLV_CONTAINER* zqvCloudRootProjectRequest(const char* host, uint32_t port, uint32_t command,
                                          uint32_t flags, const char* studio, const char* text);
