// The asio transfer control of each signed-in KXD account: started once per
// KXD name, on a thread of its own, and kept until the account's session
// ends.
//
// The controls live in the frame's map (zqvCloudAsioControls, cloud_api.h):
// a name is absent, then starting (its thread runs the control's
// constructor, which connects and may take up to the control's start
// limit), then present (control stored, worker started), then absent again
// once its session ended. Another KXD name starts a second control beside
// the first. Readers use only the control's atomic flag readers.
//
// Every call may come from any thread.
#pragma once

// Starts the control of the KXD name with the server's host (control port
// of the settings), CID and LID, unless one exists or is starting; a later
// call for the same name, with any host, does nothing. The designated
// download folder becomes a download root of the control, so that pushed
// downloads may write there. Null arguments start nothing.
void zqvCloudStartAsioControl(const char* host, const char* cid, const char* lid, const char* kxd);
// Whether the control of the name runs: false at once for a name never
// started; while the name is starting, waits (polling once a second, the
// mutex not held) until construction ended.
bool zqvCloudAsioControlReady(const char* kxd);
// Ready, and the server granted it download support: the server then pushes
// the account's images itself.
bool zqvCloudAsioControlDownloads(const char* kxd);

// The session of the name ended: waits while the name starts, then takes
// its control out of the map; the control stops (channels closed, threads
// joined) when the last work holding it lets go, at once when none does.
// A later start of the name makes a new control.
void zqvCloudEndAsioControl(const char* kxd);
