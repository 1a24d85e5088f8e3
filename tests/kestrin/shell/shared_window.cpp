#include "tests/kestrin/shell/shared_window.h"

#include <sys/stat.h>

#include "halvex/core/settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "tests/support/test_env.h"

namespace {

const char* const kGermanTable = R"({"locale": "de-DE.UTF-8", "utf8": [
  {"string": "My Queue", "i18n": "Meine Warteschlange"},
  {"string": "My Analysis", "i18n": "Meine Analyse"},
  {"string": "Logout", "i18n": "Abmelden"}]})";

}  // namespace

MainWindow* sharedWindow() {
  static TempDir* base = nullptr;
  static MainWindow* window = nullptr;
  if (!window) {
    base = new TempDir;
    hlvSettingsSetHome(base->path().c_str());
    mkdir(base->file("settings").c_str(), 0700);
    writeTestFile(base->file("settings/locale.dat"), kGermanTable);
    qputenv("XDG_RUNTIME_DIR", base->path().c_str());
    // The tray servers listen on ports of the system's choosing.
    hlvSettingOverride(HLV_SETTING_PORT_TRAY, "0");
    hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, "0");
    // Events arrive within 10 ms, thumbnails load without pacing.
    hlvSettingOverride(HLV_SETTING_SHELL_EVENT_POLL_MS, "10");
    hlvSettingOverride(HLV_SETTING_SHELL_THUMBNAIL_PLACEHOLDER_MS, "0");
    hlvSettingOverride(HLV_SETTING_SHELL_THUMBNAIL_LOAD_MS, "0");
    // The first sign-in would open its modal dialog in the middle of a
    // test: the tests run it themselves.
    hlvSettingOverride(HLV_SETTING_SHELL_APP_INIT_MS, "2000000000");
    // The ten-minute plug-in check runs when a test calls its slot, so that
    // the check a sign-in makes is its own.
    hlvSettingOverride(HLV_SETTING_SHELL_PLUGIN_MS, "2000000000");
    window = new MainWindow;
    window->show();
  }
  return window;
}

SignedInLook::SignedInLook(MainWindow* window, uint32_t settings) : window_(window), savedSettings_(g_uiSettingsFlags) {
  static char standIn;
  g_uiSettingsFlags = settings;
  g_cloudSession.store(shellBorrowedSession(reinterpret_cast<HLV_SSL*>(&standIn), "stand-in", 0));
  window_->UpdateSessionView();
}

SignedInLook::~SignedInLook() {
  g_cloudSession.store(nullptr);
  g_uiSettingsFlags = savedSettings_;
  window_->UpdateSessionView();
}
