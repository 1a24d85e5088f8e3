// What the toolkit's windows read of the signed-in session and of the
// client's folders, through one accessor that the shell fills.
//
// The shell installs it once after start-up: `address` copies the host and
// port of the signed-in session (g_cloudSession, hlvSslGetHost and
// hlvSslGetPort) under whatever guard keeps the session object alive while
// it reads, and answers false when signed out; `tempFolder` gives the
// client's per-user temporary folder (g_tempFolder). Tests point it at the
// loopback farm and a temporary folder.
//
// A worker asks for the address at the start of each request and keeps only
// the copies, never the session object, so signing out under a running
// request leaves it talking to a host by name. Until the shell fills the
// accessor, or after it is filled with empty functions, there is no session
// and no temporary folder.
//
// Threads: uiSetSessionAccess on the GUI thread; uiSessionAddress from any
// thread (the installed function must allow that); uiTempFolder on the GUI
// thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

struct UiSessionAccess {
  std::function<bool(std::string& host, uint32_t& port)> address;
  std::function<QString()> tempFolder;
};

// Replaces the accessor; a default-made one withdraws both answers.
void uiSetSessionAccess(UiSessionAccess access);

// Copies the signed-in session's host and port; false (host empty, port 0)
// when there is none.
bool uiSessionAddress(std::string& host, uint32_t& port);
// The per-user temporary folder; empty when none is known.
QString uiTempFolder();
