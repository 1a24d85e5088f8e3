// Directory servers over LDAP (OpenLDAP's libldap), standing in for the
// directory service objects of Windows: a bound connection, the root entry's
// naming context, paged subtree searches and the escaping of the values put
// into filters and names.
//
// Security. A connection is always TLS before any credential crosses it:
// LDAPS first, else StartTLS on the plain port; a server that offers neither
// is refused, never bound in clear. Each connection has a TLS context of its
// own (libldap runs on GnuTLS here, so the OpenSSL context of HLV_SSL does
// not apply): the system's trusted roots (setting
// platform.directory_system_ca_folder) plus the CA file of setting
// tls.ca_file, a certificate demanded and checked against the host name, TLS
// 1.2 at least. Referrals are not followed (that would bind elsewhere). An
// empty password is refused: LDAP would take it as an unauthenticated bind,
// which succeeds without proving anything.
//
// Bind names. The user name becomes the bind name through setting
// platform.directory_bind_format: "%s" (the default) binds with the name as
// given ("user", "user@domain", "DOMAIN\\user"); a format that holds "=" is a
// DN pattern ("uid=%s,ou=people,dc=example"), and the name is escaped as a
// DN value before it goes in.
//
// Handles: HLV_DIRECTORY is owned by its opener and released with
// hlvDirectoryClose; one thread at a time uses a handle. Every call is safe on
// a null handle. Nothing here writes a password anywhere; the caller wipes
// its own copies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct HLV_DIRECTORY;
struct HLV_DIRECTORY_ENTRY;

enum HLV_DIRECTORY_RESULT : int {
  HLV_DIRECTORY_OK = 0,
  HLV_DIRECTORY_BAD_ARGUMENT = 1,  // a null or empty host, user or password; a host text that is no host
  HLV_DIRECTORY_NO_TLS = 2,        // no verified TLS connection by either road
  HLV_DIRECTORY_BIND_FAILED = 3,   // the server refused the credentials
  HLV_DIRECTORY_SEARCH_FAILED = 4, // a search or one of its pages failed
};

// Connects to the host ("name", "name:port", "[v6 address]:port"; without a
// port LDAPS uses platform.directory_ldaps_port and StartTLS
// platform.directory_ldap_port) and binds with the user's credentials. The
// handle, or null with *result (when given) saying why.
HLV_DIRECTORY* hlvDirectoryOpen(const char* host, const char* user, const char* password,
                                HLV_DIRECTORY_RESULT* result = nullptr);
void hlvDirectoryClose(HLV_DIRECTORY* directory);

// The first value of an attribute of the root entry (the RootDSE), such as
// "defaultNamingContext"; false when it has none or the read fails.
bool hlvDirectoryRootValue(HLV_DIRECTORY* directory, const char* attribute, std::string* value);

// Searches the subtree below base with the filter (its values escaped by
// the caller), asking for the attributes (null-terminated array, null: all),
// in pages of platform.directory_page_size results with
// platform.directory_time_limit_seconds per page (RFC 2696), and calls
// visit for each entry found, in the server's order. Search references are
// skipped. HLV_DIRECTORY_OK when every page was read, else
// HLV_DIRECTORY_SEARCH_FAILED (entries of earlier pages were visited).
HLV_DIRECTORY_RESULT hlvDirectorySearch(HLV_DIRECTORY* directory, const char* base,
                                        const char* filter, const char* const* attributes,
                                        const std::function<void(HLV_DIRECTORY_ENTRY*)>& visit);
// The entry's DN; "" for null.
std::string hlvDirectoryEntryDn(HLV_DIRECTORY_ENTRY* entry);
// The first value of one of the entry's attributes (bytes as the server sent
// them, UTF-8 for texts); false when the entry has none.
bool hlvDirectoryEntryValue(HLV_DIRECTORY_ENTRY* entry, const char* attribute, std::string* value);

// RFC 4515: the value with "*", "(", ")", "\" and NUL written as "\2a",
// "\28", "\29", "\5c", "\00", so that it can only ever be compared as it is.
std::string hlvDirectoryFilterEscape(std::string_view value);
// RFC 4514: a DN attribute value with "," "+" "\"" "\\" "<" ">" ";" "=",
// NUL, a leading "#" or blank and a trailing blank escaped.
std::string hlvDirectoryDnEscape(std::string_view value);
// The bind name of a user name under platform.directory_bind_format.
std::string hlvDirectoryBindName(std::string_view user);
