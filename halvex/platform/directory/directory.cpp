/*
 * Opens LDAP sessions over TLS and reads entries through them. Opening follows a fixed order: the
 * host text is parsed, a handle is configured, TLS comes up, and only then do the credentials go
 * out. A search repeats one-page requests, feeding the cookie of each answer into the next request
 * until none comes back. Entries reach the caller as short-lived views into a page's result, which
 * is freed after its visits. The escaping helpers only work on text: the bind name uses the DN
 * one, while filters are searched as given.
 */
#include "halvex/platform/directory/directory.h"

#include <ldap.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

struct HLV_DIRECTORY {
  LDAP* ld = nullptr;
};

// Valid only during the visit call that receives it: the struct is a local of searchPage, and
// message points into a result freed at the end of the page. A visitor must copy out what it wants
// to keep.
struct HLV_DIRECTORY_ENTRY {
  LDAP* ld;
  LDAPMessage* message;
};

namespace {

// A host text split into its name (without brackets) and port (0: none).
struct HostText {
  std::string name;
  bool ipv6 = false;
  uint32_t port = 0;
};

// Leaves out blanks, commas and slashes: ldap_initialize takes a list of URIs separated by blanks
// or commas, and a slash would end the host part.
bool allowedNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool allowedV6Char(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }

// The length limit keeps value at 99999 or less, so it cannot overflow before the range test. Zero
// is refused because HostText uses it for "no port". "636" builds 6, 63, 636; "65536" passes the
// length test and fails the range. *port is written only on success.
bool parsePort(std::string_view text, uint32_t* port) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = value;
  return true;
}

// The host comes from a server's answer: only a host name or address (with
// a port) may reach the URI, nothing that could change what it names.
bool parseHost(std::string_view text, HostText* host) {
  std::string_view name = text, port;
  // Brackets are tested first, since "[::1]:636" holds several colons and would otherwise count as
  // a bare address. It gives the name "::1" and port 636; "[::1]" leaves the port 0, and
  // "[::1]636" fails because the rest does not begin with a colon.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    name = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !parsePort(rest.substr(1), &host->port))) return false;
    host->ipv6 = true;
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    host->ipv6 = true;  // a bare IPv6 address carries no port
  } else if (size_t colon = text.find(':'); colon != std::string_view::npos) {
    name = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!parsePort(port, &host->port)) return false;
  }
  if (name.empty()) return false;
  for (char c : name)
    if (!(host->ipv6 ? allowedV6Char(c) : allowedNameChar(c))) return false;
  host->name = std::string(name);
  return true;
}

// A port in the host text wins for both schemes: "dc1:1636" is tried on 1636 with ldaps and then
// on 1636 with ldap. The default counts only when the port is 0. IPv6 names get their brackets
// back, as the port could not be told from the address without them.
std::string uriOf(const char* scheme, const HostText& host, uint32_t defaultPort) {
  std::string name = host.ipv6 ? "[" + host.name + "]" : host.name;
  return std::string(scheme) + "://" + name + ":" + std::to_string(host.port ? host.port : defaultPort);
}

timeval seconds(HLV_SETTING_ID id) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(hlvSettingInt(id));
  return value;
}

// A handle for the URI with this connection's own TLS context.
LDAP* prepare(const std::string& uri) {
  LDAP* ld = nullptr;
  if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS || !ld) return nullptr;
  int version = LDAP_VERSION3;
  int demand = LDAP_OPT_X_TLS_DEMAND;
  int minimum = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
  int client = 0;
  timeval connect = seconds(HLV_SETTING_PLATFORM_DIRECTORY_CONNECT_SECONDS);
  timeval limit = seconds(HLV_SETTING_PLATFORM_DIRECTORY_TIME_LIMIT_SECONDS);
  const char* caFile = hlvSettingText(HLV_SETTING_TLS_CA_FILE);
  // The chain stops at the first refused option. NEWCTX must stay last: it builds the handle's TLS
  // context from the options set before it, so a TLS option set later would not be part of it. An
  // empty CA file setting skips its option instead of failing the chain.
  bool set = ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &connect) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_TIMEOUT, &limit) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_X_TLS_PROTOCOL_MIN, &minimum) == LDAP_OPT_SUCCESS &&
             ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTDIR,
                             hlvSettingText(HLV_SETTING_PLATFORM_DIRECTORY_SYSTEM_CA_FOLDER)) ==
                 LDAP_OPT_SUCCESS &&
             (!*caFile || ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, caFile) == LDAP_OPT_SUCCESS) &&
             ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &client) == LDAP_OPT_SUCCESS;
  if (!set) {
    hlvLogError("hlvDirectoryOpen(): the TLS settings of %s were refused\n", uri.c_str());
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return nullptr;
  }
  return ld;
}

// LDAPS: TLS from the first byte.
LDAP* connectLdaps(const HostText& host, std::string* failure) {
  std::string uri = uriOf("ldaps", host, static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_PLATFORM_DIRECTORY_LDAPS_PORT)));
  LDAP* ld = prepare(uri);
  if (!ld) return nullptr;
  // Connects before any request is sent, so a TLS failure shows up here, where StartTLS can still
  // be tried, and not in the bind.
  int rc = ldap_connect(ld);
  if (rc == LDAP_SUCCESS && ldap_tls_inplace(ld)) return ld;
  *failure = uri + ": " + ldap_err2string(rc);
  ldap_unbind_ext_s(ld, nullptr, nullptr);
  return nullptr;
}

// StartTLS on the plain port; the connection is used only once TLS is up.
LDAP* connectStartTls(const HostText& host, std::string* failure) {
  std::string uri = uriOf("ldap", host, static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_PLATFORM_DIRECTORY_LDAP_PORT)));
  LDAP* ld = prepare(uri);
  if (!ld) return nullptr;
  int rc = ldap_start_tls_s(ld, nullptr, nullptr);
  if (rc == LDAP_SUCCESS && ldap_tls_inplace(ld)) return ld;
  *failure += "; " + uri + " (StartTLS): " + ldap_err2string(rc);
  ldap_unbind_ext_s(ld, nullptr, nullptr);
  return nullptr;
}

bool bindAs(LDAP* ld, const std::string& name, const char* password) {
  berval credentials{};
  credentials.bv_val = const_cast<char*>(password);
  credentials.bv_len = std::strlen(password);
  int rc = ldap_sasl_bind_s(ld, name.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
  if (rc == LDAP_SUCCESS) return true;
  hlvLogWarn("hlvDirectoryOpen(): bind as %s refused: %s\n", name.c_str(), ldap_err2string(rc));
  return false;
}

// Copies by length, so a binary value with zero bytes arrives whole. A null value pointer only
// asks whether the attribute has a value; on false, *value keeps what it held.
bool firstValue(LDAP* ld, LDAPMessage* entry, const char* attribute, std::string* value) {
  berval** values = ldap_get_values_len(ld, entry, attribute);
  if (!values) return false;
  bool found = values[0] != nullptr;
  if (found && value) value->assign(values[0]->bv_val, values[0]->bv_len);
  ldap_value_free_len(values);
  return found;
}

// The paging cookie of a search result; empty when the search is complete.
std::string nextCookie(LDAP* ld, LDAPMessage* result) {
  LDAPControl** controls = nullptr;
  int code = LDAP_SUCCESS;
  std::string cookie;
  if (ldap_parse_result(ld, result, &code, nullptr, nullptr, nullptr, &controls, 0) != LDAP_SUCCESS)
    return cookie;
  if (LDAPControl* page = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
    ber_int_t estimate = 0;
    berval value{};
    // The parser allocates the cookie bytes, so they are freed once copied. The last page's cookie
    // has length zero: the copy stays empty, which ends the loop in hlvDirectorySearch.
    if (ldap_parse_pageresponse_control(ld, page, &estimate, &value) == LDAP_SUCCESS && value.bv_val) {
      cookie.assign(value.bv_val, value.bv_len);
      ber_memfree(value.bv_val);
    }
  }
  ldap_controls_free(controls);
  return cookie;
}

// One page of a search: visits its entries, gives the next cookie.
bool searchPage(LDAP* ld, const char* base, const char* filter, char** attributes,
                const std::string& cookie, const std::function<void(HLV_DIRECTORY_ENTRY*)>& visit,
                std::string* next) {
  // The cookie is opaque and may hold zero bytes, so its length travels with it; the first page
  // sends none. The control is marked not critical (the 0), so a server without paging may ignore
  // it and answer in one go. With no cookie in that answer, the search ends after one round.
  berval cookieValue{static_cast<ber_len_t>(cookie.size()), const_cast<char*>(cookie.data())};
  LDAPControl* page = nullptr;
  if (ldap_create_page_control(ld, static_cast<ber_int_t>(hlvSettingInt(HLV_SETTING_PLATFORM_DIRECTORY_PAGE_SIZE)),
                               cookie.empty() ? nullptr : &cookieValue, 0, &page) != LDAP_SUCCESS)
    return false;
  LDAPControl* controls[] = {page, nullptr};
  timeval limit = seconds(HLV_SETTING_PLATFORM_DIRECTORY_TIME_LIMIT_SECONDS);
  LDAPMessage* result = nullptr;
  int rc = ldap_search_ext_s(ld, base, LDAP_SCOPE_SUBTREE, filter, attributes, 0, controls, nullptr,
                             &limit, LDAP_NO_LIMIT, &result);
  ldap_control_free(page);
  if (rc == LDAP_SUCCESS) {
    for (LDAPMessage* m = ldap_first_entry(ld, result); m; m = ldap_next_entry(ld, m)) {
      HLV_DIRECTORY_ENTRY entry{ld, m};
      visit(&entry);
    }
    *next = nextCookie(ld, result);
  } else {
    hlvLogWarn("hlvDirectorySearch(): %s below %s failed: %s\n", filter, base, ldap_err2string(rc));
  }
  // Runs on failure too, since libldap can hand back a result along with an error code. It has to
  // follow the visits and nextCookie, which read from the result.
  ldap_msgfree(result);
  return rc == LDAP_SUCCESS;
}

}  // namespace

HLV_DIRECTORY* hlvDirectoryOpen(const char* host, const char* user, const char* password,
                                HLV_DIRECTORY_RESULT* result) {
  HLV_DIRECTORY_RESULT ignored;
  HLV_DIRECTORY_RESULT& outcome = result ? *result : ignored;
  HostText parsed;
  if (!host || !user || !*user || !password || !*password || !parseHost(host, &parsed)) {
    outcome = HLV_DIRECTORY_BAD_ARGUMENT;
    return nullptr;
  }
  std::string failure;
  LDAP* ld = connectLdaps(parsed, &failure);
  // Every LDAPS failure leads here, a refused certificate included. prepare puts the same TLS
  // demands on the second handle, so the fallback does not loosen them.
  if (!ld) ld = connectStartTls(parsed, &failure);
  if (!ld) {
    hlvLogWarn("hlvDirectoryOpen(): no verified TLS connection: %s\n", failure.c_str());
    outcome = HLV_DIRECTORY_NO_TLS;
    return nullptr;
  }
  if (!bindAs(ld, hlvDirectoryBindName(user), password)) {
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    outcome = HLV_DIRECTORY_BIND_FAILED;
    return nullptr;
  }
  outcome = HLV_DIRECTORY_OK;
  HLV_DIRECTORY* directory = new HLV_DIRECTORY;
  directory->ld = ld;
  return directory;
}

void hlvDirectoryClose(HLV_DIRECTORY* directory) {
  if (!directory) return;
  ldap_unbind_ext_s(directory->ld, nullptr, nullptr);
  delete directory;
}

bool hlvDirectoryRootValue(HLV_DIRECTORY* directory, const char* attribute, std::string* value) {
  if (!directory || !attribute) return false;
  char* attributes[] = {const_cast<char*>(attribute), nullptr};
  timeval limit = seconds(HLV_SETTING_PLATFORM_DIRECTORY_TIME_LIMIT_SECONDS);
  LDAPMessage* result = nullptr;
  int rc = ldap_search_ext_s(directory->ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                             nullptr, nullptr, &limit, 1, &result);
  LDAPMessage* entry = rc == LDAP_SUCCESS ? ldap_first_entry(directory->ld, result) : nullptr;
  // The value is copied out here because entry points into result, which is freed below.
  bool found = entry && firstValue(directory->ld, entry, attribute, value);
  if (rc != LDAP_SUCCESS)
    hlvLogWarn("hlvDirectoryRootValue(): reading %s failed: %s\n", attribute, ldap_err2string(rc));
  ldap_msgfree(result);
  return found;
}

HLV_DIRECTORY_RESULT hlvDirectorySearch(HLV_DIRECTORY* directory, const char* base,
                                        const char* filter, const char* const* attributes,
                                        const std::function<void(HLV_DIRECTORY_ENTRY*)>& visit) {
  if (!directory || !base || !filter) return HLV_DIRECTORY_BAD_ARGUMENT;
  std::string cookie;
  do {
    std::string next;
    if (!searchPage(directory->ld, base, filter, const_cast<char**>(attributes), cookie, visit, &next))
      return HLV_DIRECTORY_SEARCH_FAILED;
    // A server that hands back the cookie it was given would page for ever.
    if (!next.empty() && next == cookie) return HLV_DIRECTORY_SEARCH_FAILED;
    cookie = std::move(next);
  } while (!cookie.empty());
  return HLV_DIRECTORY_OK;
}

std::string hlvDirectoryEntryDn(HLV_DIRECTORY_ENTRY* entry) {
  if (!entry) return "";
  char* dn = ldap_get_dn(entry->ld, entry->message);
  std::string text = dn ? dn : "";
  ldap_memfree(dn);
  return text;
}

bool hlvDirectoryEntryValue(HLV_DIRECTORY_ENTRY* entry, const char* attribute, std::string* value) {
  return entry && attribute && firstValue(entry->ld, entry->message, attribute, value);
}

// Input is read once and written to a separate text, so added backslashes are not escaped again:
// "a*(b)" becomes "a\2a\28b\29". Use it on a value, not on a whole filter, whose own brackets
// would turn into plain text.
std::string hlvDirectoryFilterEscape(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '*': escaped += "\\2a"; break;
      case '(': escaped += "\\28"; break;
      case ')': escaped += "\\29"; break;
      case '\\': escaped += "\\5c"; break;
      case '\0': escaped += "\\00"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string hlvDirectoryDnEscape(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    bool edgeBlank = c == ' ' && (i == 0 || i + 1 == value.size());
    // NUL has to be handled first: strchr counts the terminating zero as part of its string, so
    // the test below would match and put a backslash before the raw byte.
    if (c == '\0') {
      escaped += "\\00";
      continue;
    }
    if (std::strchr(",+\"\\<>;=", c) || edgeBlank || (c == '#' && i == 0)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string hlvDirectoryBindName(std::string_view user) {
  std::string format = hlvSettingText(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT);
  size_t at = format.find("%s");
  // Without "%s" the format is not used at all: the user name alone becomes the bind name.
  if (at == std::string::npos) return std::string(user);
  bool distinguishedName = format.find('=') != std::string::npos;
  format.replace(at, 2, distinguishedName ? hlvDirectoryDnEscape(user) : std::string(user));
  return format;
}
