#include "halvex/kit/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/kit/regex/regex_cache.h"

namespace {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using SharedCode = std::shared_ptr<pcre2_code>;

// A failed compile is cached as a null entry so that a bad pattern in a loop
// is logged once, not once per file.
class PatternCache {
 public:
  SharedCode get(const char* pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = codes_.find(pattern);
    if (found != codes_.end()) return found->second;
    int64_t limit = hlvSettingInt(HLV_SETTING_KIT_REGEX_CACHE_LIMIT);
    if (limit > 0 && codes_.size() >= static_cast<size_t>(limit)) codes_.clear();
    SharedCode code = compile(pattern);
    codes_.emplace(pattern, code);
    return code;
  }

 private:
  static SharedCode compile(const char* pattern) {
    int error = 0;
    PCRE2_SIZE where = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_DOLLAR_ENDONLY, &error, &where, nullptr);
    if (!code) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      hlvLogError("regex: cannot compile '%s' at offset %zu: %s\n", pattern,
                  static_cast<size_t>(where), reinterpret_cast<const char*>(message));
      return nullptr;
    }
    return SharedCode(code, CodeFree());
  }

  std::mutex mutex_;
  std::unordered_map<std::string, SharedCode> codes_;
};

PatternCache& cache() {
  static PatternCache* instance = new PatternCache();  // outlives every static user
  return *instance;
}

}  // namespace

std::optional<_HlvRegexSpan> _hlvRegexSearch(std::string_view text, const char* pattern) {
  SharedCode code = cache().get(pattern);
  if (!code) return std::nullopt;
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!data) return std::nullopt;
  int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       data.get(), nullptr);
  if (rc < 0) {
    if (rc != PCRE2_ERROR_NOMATCH) hlvLogError("regex: matching '%s' failed (%d)\n", pattern, rc);
    return std::nullopt;
  }
  PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
  return _HlvRegexSpan{offsets[0], offsets[1] - offsets[0]};
}

const char* hlvRegexFirstMatch(const char* text, const char* pattern, CStore* store) {
  if (!text || !pattern || !store) return nullptr;
  auto span = _hlvRegexSearch(text, pattern);
  if (!span) return nullptr;
  return store->strndup(text + span->offset, span->length);
}
