// Fuzzes the registry store file reader. A text that reads must write back
// to a text that reads to the same store: the writer's output is a fixed
// point of reading and writing.

#include <string_view>

#include "halvex/platform/registry/store_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  _RegStore store;
  if (!_hlvRegistryParse(text, &store)) return 0;
  const std::string written = _hlvRegistrySerialize(store);
  _RegStore again;
  if (!_hlvRegistryParse(written, &again)) __builtin_trap();
  if (_hlvRegistrySerialize(again) != written) __builtin_trap();
  return 0;
}
