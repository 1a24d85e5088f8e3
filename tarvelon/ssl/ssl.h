// HLV_SSL: a TLS client connection to a render-farm server, with time-outs.
//
// Every connection checks the server's certificate chain against the
// system's trusted roots plus the optional CA file of setting tls.ca_file,
// and the certificate's name against the host it was opened to (a DNS name
// or an IP address); TLS 1.2 is the oldest version spoken. There is no way
// to accept an unchecked certificate.
//
// A connection keeps the session the server gives it, and the next
// connection to the same host text and port offers it: a server that still
// knows it resumes without sending its certificate again (the session was
// checked when it was made); one that does not makes a full, fully checked
// handshake. Sessions live with the CA file they were checked under.
//
// A connection is used by one request/answer pair at a time (hlvSslLock);
// another thread may only abort it (hlvSslAbort), which shuts the socket
// down so that a blocked read or write fails, and frees nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_SSL;

// Opens a verified TLS connection, trying again once a second (scaled) up
// to extraAttempts more times (0: one attempt). Null when none succeeds.
HLV_SSL* zqvCloudNetOpen(const char* host, uint32_t port, uint32_t extraAttempts);
// Sends the TLS close notice when the connection is still sound, closes the
// socket and frees the connection. Null is ignored.
void zqvCloudNetClose(HLV_SSL* ssl);
// The program's end (halvex/core/stop.h): aborts every open connection, so
// that reads and writes blocked on them fail at once; their owners still
// close them. Once the stop is requested, no new connection opens.
void zqvCloudNetAbortAll();
// 0: every later connect blocks in connect(); non-zero (the default): later
// connects wait for the socket with poll within the connect time-out.
void zqvCloudNetSetConnectMode(int mode);
// Time budget of every later connect, TCP and handshake (seconds; 0 is
// ignored). Returns 1.
int hlvSslSetConnectTimeout(uint32_t seconds);

// The host text and port the connection was opened with; null and 0 for null.
const char* hlvSslGetHost(HLV_SSL* ssl);
uint32_t hlvSslGetPort(HLV_SSL* ssl);
// Milliseconds the connection set-up took; 0 for null.
uint32_t hlvSslConnectTime(HLV_SSL* ssl);
// 1 when the handshake resumed an earlier session of the server; 0
// otherwise and for null.
int hlvSslResumed(HLV_SSL* ssl);
// Read and write time-out of this connection (seconds, 0 waits for ever;
// new connections take setting tarvelon.tls_io_timeout). 1; 0 for null.
int hlvSslSetIoTimeout(HLV_SSL* ssl, uint32_t seconds);

// The request mutex (recursive): one request/answer pair at a time.
void hlvSslLock(HLV_SSL* ssl);
void hlvSslUnlock(HLV_SSL* ssl);

// Sets the abort flag and shuts the socket down; the owner still closes it.
void hlvSslAbort(HLV_SSL* ssl);
// 1 when the abort flag is set; 0 otherwise and for null.
int hlvSslIsAborted(HLV_SSL* ssl);

// Reads exactly size bytes: 1, or 0 on failure, time-out or abort.
int hlvSslRead(HLV_SSL* ssl, void* buffer, size_t size);
// Writes every byte: 1, or 0; *written (when given) counts what went out.
int hlvSslWrite(HLV_SSL* ssl, const void* bytes, size_t size, size_t* written = nullptr);
// Writes head and then body as one stream, as hlvSslWrite would write them
// joined: a short head shares the first TLS record with the body's start
// instead of going out alone, and the body is not copied beyond that.
int hlvSslWriteJoined(HLV_SSL* ssl, const void* head, size_t headSize, const void* body, size_t bodySize,
                      size_t* written = nullptr);
// Failed writes / failed reads on this connection so far.
uint32_t hlvSslSendFailures(HLV_SSL* ssl);
uint32_t hlvSslReadFailures(HLV_SSL* ssl);
