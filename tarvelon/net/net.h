// TARVELON_NET: the plain-TCP message transport of the local tray channel.
// Messages carry the 48-byte header of tarvelon/protocol/header.h and are
// never compressed here (a receiver still obeys the header's flag).
//
// Waits for data go through one "NETWORK_SELECT" thread, started on first
// use, which polls every waiting socket at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_CONTAINER;
struct TARVELON_NET;

// Connects to host:port (port 0: setting tarvelon.net_port, 17394) within
// the connect time-out in seconds (0: 15). This computer's own name means
// "127.0.0.1". A new record, or null (logged).
TARVELON_NET* netOpen(const char* host, uint16_t port, uint32_t connectTimeoutSeconds);
// Closes the socket and frees the record; null is ignored.
void netClose(TARVELON_NET* net);
// The receive time-out of netRequest in seconds (0: 10). 1; 0 for null.
int netSetTimeout(TARVELON_NET* net, uint32_t seconds);
// The connected socket; -1 for null.
int netSocket(const TARVELON_NET* net);

// Sends the container's version-5 stream (no payload for a null container)
// as one message, waits up to the record's receive time-out (60 s when none
// was set) and reads one message. Returns a new buffer with the reply's
// payload only (freed with hlvFree; zero-terminated, the terminator not
// counted) and its length; null when the send fails, the wait times out or
// the reply is bad.
uint8_t* netRequest(TARVELON_NET* net, uint32_t type, uint32_t param1, uint32_t param2,
                    HLV_CONTAINER* container, size_t* length);

// Waits up to seconds (0: 60) for data on the socket and reads one whole
// message, refusing types of 606 and above, a non-zero CRC that does not
// match, oversized lengths and short reads. Returns the message as a
// TARVELON_MSG_HEADER in host order followed by the payload (freed with
// hlvFree), or null. *length is 48 + payload length.
uint8_t* netReceive(int socket, uint32_t* type, uint32_t* length, uint32_t* param1,
                    uint32_t* param2, uint32_t seconds);
// The same with the wait in milliseconds (a scaled interval) and a payload
// limit of the receiver's own, checked from the header before the body is
// read (0: the message limit alone).
uint8_t* netReceiveWithin(int socket, uint32_t* type, uint32_t* length, uint32_t* param1,
                          uint32_t* param2, uint32_t timeoutMs, size_t payloadLimit);

// Sends one uncompressed message: header (this computer's name, the
// payload's CRC, magic 0xF001) and payload. true when every byte went out.
bool netSend(int socket, uint32_t type, uint32_t param1, uint32_t param2, const void* payload,
             size_t length);
