// The end of a signed-in session in the cloud API: what the sign-in started
// for the account at its farm stops, so that the next sign-in of the same
// account, to this farm or another, starts its own.
#pragma once

#include <cstdint>

// Ends the job-queue watch record, the push channel, the heartbeat
// registration and the asio control of the KXD name's session at host:port
// (CID and KXD name as the sign-in gave them to those), and empties the
// session's extension lists. Waits while the account's asio control is
// still starting and for a control no other work holds to stop: call it
// off the interface thread. Null arguments end nothing.
void zqvCloudEndSession(const char* host, uint32_t port, const char* cid, const char* kxd);
