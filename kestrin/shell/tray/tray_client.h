// The client side of the tray request server: a request to the client
// already running for this user, and the activation that a second start
// sends before it ends.
//
// Threads: any; both calls block until the reply comes, the connection fails
// or the reply wait (setting tray.client_reply_seconds, 600 s) passes.
#pragma once

struct HLV_CONTAINER;

// Sends the CLOUD_MESSAGE container (it stays the caller's) to 127.0.0.1 on
// port.tray as message 313 with parameters 0 and 0. The reply container
// (the caller frees it), or null when nothing listens, the send fails, the
// wait passes or the reply is not a container.
HLV_CONTAINER* zqvCloudSysTrayRequest(HLV_CONTAINER* request);

// Asks the running client to show its window (code 3). Returns whatever the
// answer, also when nothing listens.
void zqvCloudSysTrayActivate();
