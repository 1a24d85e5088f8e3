// What a test of the real program cannot see on a headless screen. With the
// "shell.box_record" setting naming a file, every message box appends one
// line "<title>\t<text>" to it (line feeds of the text as "\n") and is
// answered with its first button instead of waiting for a click.
#pragma once

void shellInstallSeamsFromSettings();

#include <QString>
#include <cstdint>
#include <functional>

// Seconds since 1970 for the status-bar queue; a test sets its own clock
// (an empty function gives the system's back).
uint32_t shellNowSeconds();
void shellSetClock(std::function<uint32_t()> clock);

// Sounds and tray messages. By default a sound plays through QSoundEffect
// and a message goes to the window's tray icon; a test puts hooks in their
// place to see them.
using ShellSoundHook = std::function<void(const QString& path)>;
using ShellBalloonHook = std::function<void(int icon, const QString& title, const QString& text)>;
void shellSetSoundHook(ShellSoundHook hook);
void shellSetBalloonHook(ShellBalloonHook hook);
// Plays "<installation folder>/sounds/<name>" when that file exists.
void shellPlaySound(const char* name);
// The balloon hook's answer: true when a hook took the message.
bool shellBalloonHooked(int icon, const QString& title, const QString& text);
