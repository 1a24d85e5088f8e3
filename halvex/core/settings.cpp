#include "halvex/core/settings.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace {

struct SettingRow {
  const char* key;
  const char* defaultValue;
};

constexpr SettingRow kRows[] = {
#define HLV_SETTING_ROW(id, key, def) {key, def},
    HLV_SETTINGS_TABLE(HLV_SETTING_ROW)
#undef HLV_SETTING_ROW
};

struct SettingsState {
  std::mutex mutex;
  // Every value ever handed out stays alive, so returned pointers never dangle.
  std::deque<std::string> interned;
  const char* current[HLV_SETTING_COUNT] = {};
  bool loaded[HLV_SETTING_COUNT] = {};
  std::string home;  // chosen folder; empty = the environment's choice
  const char* homeText = nullptr;
  bool homeReady = false;
};

SettingsState& state() {
  static SettingsState* s = new SettingsState();
  return *s;
}

std::atomic<double> g_timeScale{-1.0};

std::string envName(const char* key) {
  std::string name = "VANTREL_";
  for (const char* p = key; *p; ++p) {
    name += (*p == '.') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return name;
}

const char* intern(SettingsState& s, const char* value) {
  s.interned.emplace_back(value);
  return s.interned.back().c_str();
}

void makeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      mkdir(path.substr(0, i).c_str(), 0700);
    }
  }
}

std::string defaultHome() {
  if (const char* v = std::getenv("VANTREL_HOME"); v && *v) return v;
  if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v) return std::string(v) + "/vantrel";
  if (const char* v = std::getenv("HOME"); v && *v) return std::string(v) + "/.local/share/vantrel";
  return "/tmp/vantrel";
}

}  // namespace

const char* hlvSettingText(HLV_SETTING_ID id) {
  if (id < 0 || id >= HLV_SETTING_COUNT) return "";
  SettingsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.loaded[id]) {
    const char* env = std::getenv(envName(kRows[id].key).c_str());
    s.current[id] = env ? intern(s, env) : kRows[id].defaultValue;
    s.loaded[id] = true;
  }
  return s.current[id];
}

int64_t hlvSettingInt(HLV_SETTING_ID id) {
  return std::strtoll(hlvSettingText(id), nullptr, 0);
}

uint16_t hlvSettingPort(HLV_SETTING_ID id) {
  int64_t port = hlvSettingInt(id);
  return (port > 0 && port <= 65535) ? static_cast<uint16_t>(port) : 0;
}

const char* hlvSettingKey(HLV_SETTING_ID id) {
  if (id < 0 || id >= HLV_SETTING_COUNT) return "";
  return kRows[id].key;
}

void hlvSettingOverride(HLV_SETTING_ID id, const char* value) {
  if (id < 0 || id >= HLV_SETTING_COUNT) return;
  SettingsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.current[id] = value ? intern(s, value) : kRows[id].defaultValue;
  s.loaded[id] = true;
}

const char* hlvSettingsHome() {
  SettingsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.homeReady) {
    if (s.home.empty()) s.home = defaultHome();
    while (s.home.size() > 1 && s.home.back() == '/') s.home.pop_back();
    makeFolders(s.home);
    s.homeText = intern(s, s.home.c_str());
    s.homeReady = true;
  }
  return s.homeText;
}

void hlvSettingsSetHome(const char* folder) {
  SettingsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Texts handed out before stay interned for readers that still hold them.
  s.home = folder ? folder : "";
  s.homeReady = false;
}

double hlvSettingsTimeScale() {
  double scale = g_timeScale.load();
  if (scale > 0) return scale;
  const char* env = std::getenv("VANTREL_TIME_SCALE");
  double fromEnvironment = env ? std::strtod(env, nullptr) : 1.0;
  if (!(fromEnvironment > 0)) fromEnvironment = 1.0;
  // The first reader only fills in a scale nobody set: one set meanwhile
  // (a test's, while a background thread's first wait reads it) is kept.
  double unset = -1.0;
  return g_timeScale.compare_exchange_strong(unset, fromEnvironment) ? fromEnvironment : unset;
}

void hlvSettingsSetTimeScale(double scale) {
  g_timeScale.store(scale > 0 ? scale : 1.0);
}

uint64_t hlvScaleMs(uint64_t ms) {
  if (ms == 0) return 0;
  double scaled = static_cast<double>(ms) * hlvSettingsTimeScale();
  if (scaled < 1.0) return 1;
  return static_cast<uint64_t>(scaled);
}
