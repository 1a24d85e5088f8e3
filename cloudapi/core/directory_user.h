// The directory check of sign-in: the one user of a studio's directory
// server that an attribute names, looked up with the user's own credentials
// (halvex/platform/directory: TLS always, the server's certificate checked
// like any other peer's).
//
// Threads: any thread; each call uses a connection of its own.
#pragma once

#include <cstddef>

// Characters of each text field of a directory user, terminator included: a
// value of this length or more leaves its field empty.
constexpr size_t AD_USER_FIELD_LENGTH = 260;

// A directory user: wide (UTF-16) texts, zero-filled, each the first value
// of its attribute.
struct AD_USER_RECORD {
  char16_t sn[AD_USER_FIELD_LENGTH];
  char16_t distinguishedName[AD_USER_FIELD_LENGTH];
  char16_t mail[AD_USER_FIELD_LENGTH];
  char16_t memberOf[AD_USER_FIELD_LENGTH];
  char16_t givenName[AD_USER_FIELD_LENGTH];
  char16_t displayName[AD_USER_FIELD_LENGTH];
  char16_t sAMAccountName[AD_USER_FIELD_LENGTH];
  char16_t department[AD_USER_FIELD_LENGTH];
  char16_t company[AD_USER_FIELD_LENGTH];
};

// Binds to the directory server host ("name" or "name:port") as the bind
// user, reads the root entry's defaultNamingContext and searches below it,
// paged, for users (objectClass user, objectCategory person) whose attribute
// equals the value (escaped, so that "*", "(", ")" and "\" match only
// themselves). The record of the single user found, allocated with
// hlvCalloc (the caller frees it with hlvFree); null when host, bind user or
// bind password is null, the attribute is not an attribute name, no verified
// TLS connection opens, the bind is refused, the search fails, or no user or
// several users match.
AD_USER_RECORD* adFindUserByAttribute(const char16_t* host, const char16_t* bindUser,
                                      const char16_t* bindPassword, const char16_t* attribute,
                                      const char16_t* value);
