#include "halvex/core/computer_name.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace {
constexpr const char kUnknownName[] = "UNKNOWN";
}

void _hlvComputerNameFromHost(const char* host, char* out) {
  size_t length = host ? std::strcspn(host, ".") : 0;
  if (length == 0) {
    std::memcpy(out, kUnknownName, sizeof kUnknownName);
    return;
  }
  if (length > HLV_COMPUTER_NAME_MAX) length = HLV_COMPUTER_NAME_MAX;
  std::memcpy(out, host, length);
  out[length] = '\0';
}

const char* hlvSystemGetComputerName() {
  static char name[HLV_COMPUTER_NAME_MAX + 1];
  static std::once_flag once;
  std::call_once(once, [] {
    char host[HOST_NAME_MAX + 1] = {};
    bool known = gethostname(host, sizeof host - 1) == 0;
    _hlvComputerNameFromHost(known ? host : nullptr, name);
  });
  return name;
}
