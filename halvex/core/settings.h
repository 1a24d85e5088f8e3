// One place for every fixed port, interval, limit and folder of the system.
//
// The base folder holds everything per user (tmp, tmpcli, settings, config,
// sync, projects, log, locale, sqldb and the registry store). It is
// $VANTREL_HOME when set, else $XDG_DATA_HOME/vantrel, else
// $HOME/.local/share/vantrel.
//
// The time scale (1.0 in the programs, $VANTREL_TIME_SCALE or
// hlvSettingsSetTimeScale in tests) multiplies every fixed wait: the sleeps of
// hlvSleepMs / hlvSleepSeconds and every interval passed through hlvScaleMs,
// so that a test of a 60-second retry takes milliseconds.
#pragma once

#include <cstdint>

#include "halvex/core/settings_table.h"

enum HLV_SETTING_ID {
#define HLV_SETTING_ENUM(id, key, def) HLV_SETTING_##id,
  HLV_SETTINGS_TABLE(HLV_SETTING_ENUM)
#undef HLV_SETTING_ENUM
  HLV_SETTING_COUNT
};

// Current value as text; never null (an empty text when the default is empty).
// The pointer stays valid for the life of the process.
const char* hlvSettingText(HLV_SETTING_ID id);
// Current value as a number (0 when the text is not a number).
int64_t hlvSettingInt(HLV_SETTING_ID id);
// Port settings as a 16-bit port number.
uint16_t hlvSettingPort(HLV_SETTING_ID id);
// The key of a setting ("port.tray").
const char* hlvSettingKey(HLV_SETTING_ID id);
// Overrides a value in this process; null restores the default.
void hlvSettingOverride(HLV_SETTING_ID id, const char* value);

// Per-user base folder (created on first use, mode 0700). Never null.
const char* hlvSettingsHome();
// Moves the base folder (tests); null returns to the environment's choice.
void hlvSettingsSetHome(const char* folder);

double hlvSettingsTimeScale();
void hlvSettingsSetTimeScale(double scale);
// A fixed interval in milliseconds after the time scale; at least 1 when ms > 0.
uint64_t hlvScaleMs(uint64_t ms);
