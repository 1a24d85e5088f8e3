// The server push channel of a sign-in without QUIC: one long-lived
// connection of the message protocol on which the client registers (539)
// and then only reads. The server pushes 540 (answered without payload), a
// JSON document in a JSON container (586: an analysis-transfer request,
// analysis_transfer.h) or any container (587), and the client answers each
// on the same connection with a message of the same type, parameter 1 = 1:
// 586 with its container whose text the answer replaced, 587 with the
// container as the container callback left it; a payload that is no
// container stream is answered without payload. Other types are dropped.
//
// Threads: zqvCloudStartSseThread starts one detached thread per KXD name,
// "CLOUD_SSE_THREAD", that runs until its session ends
// (zqvCloudEndSseThread) or the program's end asks it to stop
// (halvex/core/stop.h); while it runs, a second start of the name sends
// nothing, whatever its server. Every failure (no connection,
// no answer to 539, a failed read or write) closes the connection, waits
// cloudapi.push_retry_ms (5 s, scaled) and connects and registers again.
// Requests run one at a time on that thread; the callbacks run there too.
//
// Log lines: cloud API log, channel KXD_API, INFO.
#pragma once

#include <cstdint>

struct HLV_CONTAINER;

// (the pushed container, the caller's data); the container stays the channel's.
typedef void (*ZQV_CLOUD_SSE_CALLBACK)(HLV_CONTAINER* container, void* data);

// Returns at once; nothing for a null KXD name or host, or port 0.
void zqvCloudStartSseThread(uint32_t clientType, const char* kxd, const char* host, uint32_t port,
                            ZQV_CLOUD_SSE_CALLBACK containerCallback, ZQV_CLOUD_SSE_CALLBACK jsonFallback,
                            void* data);
// The session of the KXD name (letter case ignored) at host:port ended: its
// channel's connection is aborted and its thread ends without connecting
// again; a later start of the name opens a new channel. Nothing for a
// channel of another server.
void zqvCloudEndSseThread(const char* kxd, const char* host, uint32_t port);
