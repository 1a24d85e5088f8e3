// The main window's hooks of the tray request server: the session's values
// in every request, and the render plug-in list that request 8 filters.
//
// Threads: both run on the tray server's connection threads; they read the
// session values under g_sessionValuesLock (shell_values.h).
#pragma once

#include <QString>
#include <cstdint>
#include <string>

struct HLV_CONTAINER;
struct HLV_LIST;

// Fills the request with the session's server, identity, limits, credits
// and choices; 1 while signed in, else 0 (the request is then not served).
// Without a session the request is filled all the same ("<no connection>",
// port 0, empty texts). The argument is not used.
int trayRequestHook(HLV_CONTAINER* request, void* argument);
// A copy of g_sessionRenderPlugins (null while there is none), which the
// caller frees with hlvContainerListDestroy.
HLV_LIST* trayJobListHook(void* argument);

// The signed-in session's host and port (false, "" and 0 when signed out),
// read under g_sessionValuesLock: the toolkit's session accessor. Any thread.
bool shellSessionAddress(std::string& host, uint32_t& port);

// The delivery-method keys of a comma list of method numbers, in method
// order, joined with ","; an empty list gives the default eight.
QString trayDeliveryMethodKeys(const QString& allowedMethods);
