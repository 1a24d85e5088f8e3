// Branding images of the main window: the farm's branding file
// ("<settings>/ksn_graphics_<farm id>.dat", one container) holds the identity
// and the logo, background and splash bytes, which the client writes out as
// image files in the settings folder. GUI thread only.
#pragma once

#include <QString>

// A server's name reduced to one safe file-name component: every "/", "\\",
// control character and "." run that would form ".." becomes "_"; an empty
// result is "_". The one place file names made from server names come from.
QString shellSafeFileComponent(const QString& serverName);

QString brandingFilePath();
// The branding identity (object 0x70000) of the file; empty when it does not load.
QString brandingIdentity();
// Points g_clientLogoPath, g_backgroundImagePath and g_splashImagePath at the
// images of the branding file, or at the built-in logo and nothing.
void shellApplyBranding();

extern const char* const kBuiltInLogo;
