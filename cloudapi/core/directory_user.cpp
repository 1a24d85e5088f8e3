/*
 * Finds one directory user by an attribute and returns its texts as a UTF-16 record. The arguments
 * are converted to UTF-8 and checked before a connection is opened; the root entry then supplies
 * the search base, and copyFields fills the record from each entry found. The record reaches the
 * caller only if the search succeeded with exactly one entry.
 */
#include "cloudapi/core/directory_user.h"

#include <cctype>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/utf.h"
#include "halvex/platform/directory/directory.h"

namespace {

// The fields of the record, each with the attribute it holds.
struct UserField {
  const char* attribute;
  // The array length is part of the pointer type, so only fields of AD_USER_FIELD_LENGTH
  // characters can be listed; the bounds check in copyFields relies on that.
  char16_t (AD_USER_RECORD::*field)[AD_USER_FIELD_LENGTH];
};
constexpr UserField kFields[] = {
    {"sn", &AD_USER_RECORD::sn},
    {"distinguishedName", &AD_USER_RECORD::distinguishedName},
    {"mail", &AD_USER_RECORD::mail},
    {"memberOf", &AD_USER_RECORD::memberOf},
    {"givenName", &AD_USER_RECORD::givenName},
    {"displayName", &AD_USER_RECORD::displayName},
    {"sAMAccountName", &AD_USER_RECORD::sAMAccountName},
    {"department", &AD_USER_RECORD::department},
    {"company", &AD_USER_RECORD::company},
};

// What the search asks for.
constexpr const char* kAttributes[] = {
    "name",      "distinguishedName", "mail",  "sn",         "memberOf", "givenName", "displayName",
    "userPrincipalName", "sAMAccountName", "title", "department", "company", nullptr,
};

bool narrow(const char16_t* text, std::string* out) {
  return text && hlvUtf16ToUtf8(text, std::char_traits<char16_t>::length(text), out);
}

// An attribute description: letters, digits and "-", starting with a letter.
bool isAttributeName(const std::string& name) {
  // The name enters the search filter unescaped, so this check alone keeps filter syntax out of
  // it: "mail" passes, "mail)(cn" does not.
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

void copyFields(HLV_DIRECTORY_ENTRY* entry, AD_USER_RECORD* record) {
  for (const UserField& f : kFields) {
    std::string value;
    std::u16string wide;
    char16_t* target = record->*f.field;
    // A value that is absent, not convertible or too long is skipped, never cut. With 260
    // characters per field, 259 UTF-16 units still fit beside the terminator and 260 do not.
    if (!hlvDirectoryEntryValue(entry, f.attribute, &value) ||
        !hlvUtf8ToUtf16(value.data(), value.size(), &wide) || wide.size() >= AD_USER_FIELD_LENGTH)
      continue;
    wide.copy(target, wide.size());
    target[wide.size()] = u'\0';
  }
}

}  // namespace

AD_USER_RECORD* adFindUserByAttribute(const char16_t* host, const char16_t* bindUser,
                                      const char16_t* bindPassword, const char16_t* attribute,
                                      const char16_t* value) {
  if (!host || !bindUser || !bindPassword || !attribute || !value) return nullptr;
  std::string host8, user8, password8, attribute8, value8;
  // Declared after password8 and so destroyed before it, on every return path, while the string
  // still exists.
  hlvWipeGuard wipePassword(password8);
  if (!narrow(host, &host8) || !narrow(bindUser, &user8) || !narrow(bindPassword, &password8) ||
      !narrow(attribute, &attribute8) || !narrow(value, &value8) || !isAttributeName(attribute8))
    return nullptr;

  HLV_DIRECTORY* directory = hlvDirectoryOpen(host8.c_str(), user8.c_str(), password8.c_str());
  std::string namingContext;
  if (!hlvDirectoryRootValue(directory, "defaultNamingContext", &namingContext)) {
    hlvDirectoryClose(directory);
    return nullptr;
  }
  // For the attribute "department" and the value "audio" the last term becomes
  // "(department=audio)"; all three terms must hold.
  std::string filter = "(&(objectClass=user)(objectCategory=person)(" + attribute8 + "=" +
                       hlvDirectoryFilterEscape(value8) + "))";
  // Zero-filled, so a field that copyFields skips reads as an empty text.
  auto* record = static_cast<AD_USER_RECORD*>(hlvCalloc(1, sizeof(AD_USER_RECORD)));
  if (!record) {
    hlvDirectoryClose(directory);
    return nullptr;
  }
  size_t rows = 0;
  HLV_DIRECTORY_RESULT searched =
      hlvDirectorySearch(directory, namingContext.c_str(), filter.c_str(), kAttributes,
                         [&](HLV_DIRECTORY_ENTRY* entry) {
                           // Several matches would overwrite each other in the one record; the
                           // count reveals this, and the mixed record is then freed below.
                           ++rows;
                           copyFields(entry, record);
                         });
  hlvDirectoryClose(directory);
  if (searched != HLV_DIRECTORY_OK || rows != 1) {
    hlvFree(record);
    return nullptr;
  }
  return record;
}
