// TCP helpers of the small local servers.
#pragma once

#include <cstddef>
#include <cstdint>

// Called with everything read so far; non-zero ends the read early (the
// message is complete).
typedef int (*HLV_NET_RECV_COMPLETE)(const char* data, size_t length, void* arg);

// A listening IPv4 TCP socket on the address (null: every interface) and
// port, with SO_REUSEADDR, a receive buffer of 8192 bytes, keep-alive and the
// largest backlog; the socket, or -1 after printing the failing step on the
// standard output ("cannot open socket\n", "cannot setsockopt\n",
// "setsockopt SO_RCVBUF failed\n", "setsockopt SO_KEEPALIVE failed\n", "bind"
// with the reason, "listen failed\n").
int hlvNetListen(const char* address, uint16_t port);

// Waits up to 5 seconds for data on the socket, then reads in 1023-byte
// steps while bytes are pending (or until complete says the message is
// whole). A new zero-terminated buffer freed with hlvFree and its length; null
// when nothing arrived or on error.
char* hlvNetRecvAll(int socket, size_t* length, HLV_NET_RECV_COMPLETE complete, void* arg);
