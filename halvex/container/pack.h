// The pack unit: the index record of a pack (one file of an upload list) and
// the "PACK" channel it owns in a caller's log.
//
// Pack-index record: an anonymous three-object container,
//   0x70000 string  relative name of the file
//   0xA0001 u64     its size
//   0x70002 string  relative name again (the name inside the pack)
// made by hlvPackCreateContainer; the caller owns and frees it.
//
// Threads: every call may come from any thread. hlvPackSetLog is meant for
// start-up (the cloud API's log set-up); the channel it keeps is read
// atomically by hlvPackSetLogLevel.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"

struct HLV_LOG;

constexpr HLV_CONTAINER_OID HLV_PACK_NAME = 0x70000;
constexpr HLV_CONTAINER_OID HLV_PACK_SIZE = 0xA0001;
constexpr HLV_CONTAINER_OID HLV_PACK_INNER_NAME = 0x70002;

// A new, empty pack-index record; null when it cannot be made.
HLV_CONTAINER* hlvPackCreateContainer();

// Remembers the log, adds (or finds) its channel "PACK", gives the channel
// the level mask 63 and disables it. A null log is ignored.
void hlvPackSetLog(HLV_LOG* log);
// Enables (non-zero) or disables the "PACK" channel of the remembered log;
// nothing before hlvPackSetLog.
void hlvPackSetLogLevel(uint32_t enable);
// The remembered log and the channel's index in it (null and -1 before
// hlvPackSetLog).
HLV_LOG* hlvPackLog();
int hlvPackLogChannel();
