// The client's known render-farm connections ("connection-list.dat" in the
// settings folder), the sign-in answer kept per connection ("<MD5 of the
// connection name>.dat" beside it, sealed as stored_login.h says) and the
// farm logos ("<farm name>.logo"). GUI thread only.
#pragma once

#include <QString>

#include "halvex/container/container.h"

struct HLV_LIST;

// Objects of a connection entry.
constexpr HLV_CONTAINER_OID CONNECT_LIST_NAME = 0x70000;  // as typed or chosen; the entry's key
constexpr HLV_CONTAINER_OID CONNECT_LIST_PORT = 0x10001;
constexpr HLV_CONTAINER_OID CONNECT_LIST_FARM = 0x70002;  // the farm's display name

// An entry with its three objects declared, or null.
HLV_CONTAINER* connectListEntryCreate();
QString connectListPath();
// The stored connections; a missing or damaged file gives an empty list,
// which replaces the file at once. Null only when no list can be made.
HLV_LIST* connectListLoad();
// Adds an entry for the connection or updates the farm name of the first one
// whose name matches without regard to case; saves the file when anything
// changed.
void connectListRemember(QString connection, QString farmName);

// The per-connection login of that connection name.
QString connectConnectionLoginPath(const QString& connection);
// Keeps a copy of the sign-in answer with its password object (0x70007)
// replaced by the typed password; true when the file was written.
bool connectSaveConnectionLogin(const QString& connection, HLV_CONTAINER* answer, const QString& password);
// The kept answer of that connection, or null; a file of older clients
// (sealed under the computer's name) is read once and sealed again.
HLV_CONTAINER* connectLoadConnectionLogin(const QString& connection);

// "<settings folder>/<farm name>.logo", the farm name made one safe file
// name component.
QString connectFarmLogoPath(const QString& farmName);
