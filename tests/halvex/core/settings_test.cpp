/*
 * Exercises the process-wide settings: a port with and without an override, the scale applied to
 * waits, and the home directory. Each test changes state that the whole process shares and puts it
 * back on its last lines, since a leftover override, scale or home would reach the tests that run
 * after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "halvex/core/settings.h"
#include "tests/support/test_env.h"

TEST(Settings, DefaultsOverridesAndEnvironment) {
  EXPECT_EQ(hlvSettingPort(HLV_SETTING_PORT_TRAY), 17379);
  EXPECT_STREQ(hlvSettingKey(HLV_SETTING_PORT_QUIC), "port.quic");
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, "40001");
  EXPECT_EQ(hlvSettingPort(HLV_SETTING_PORT_TRAY), 40001);
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, nullptr);
  EXPECT_EQ(hlvSettingPort(HLV_SETTING_PORT_TRAY), 17379);
  // A bad override does not fall back to the default 17379: it reads as 0 until cleared.
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, "99999");
  EXPECT_EQ(hlvSettingPort(HLV_SETTING_PORT_TRAY), 0) << "out-of-range port";
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, nullptr);
}

TEST(Settings, TimeScaleShrinksIntervalsButNeverToZero) {
  hlvSettingsSetTimeScale(0.001);
  EXPECT_EQ(hlvScaleMs(60000), 60u);
  // 100 * 0.001 is 0.1, which is raised to 1; a wait of 0 stays 0.
  EXPECT_EQ(hlvScaleMs(100), 1u);
  EXPECT_EQ(hlvScaleMs(0), 0u);
  hlvSettingsSetTimeScale(1.0);
  EXPECT_EQ(hlvScaleMs(60000), 60000u);
}

TEST(Settings, HomeMovesAndIsCreated) {
  TempDir dir;
  std::string home = dir.path() + "/a/b";
  hlvSettingsSetHome(home.c_str());
  const char* first = hlvSettingsHome();
  EXPECT_EQ(std::string(first), home);
  struct stat st {};
  ASSERT_EQ(stat(home.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  hlvSettingsSetHome(dir.path().c_str());
  EXPECT_EQ(std::string(first), home) << "earlier texts stay valid";
  hlvSettingsSetHome(nullptr);
}
