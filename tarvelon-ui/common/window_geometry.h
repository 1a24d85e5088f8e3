// Window position and size, kept in the application's settings store under
// the window's name: "<name>.x", "<name>.y", "<name>.width", "<name>.height"
// (dialogs use their class name, the main window "kestrin").
//
// Only a geometry that fits the primary screen is used or stored: each of x,
// y, width and height must be less than the screen's width (x, width) or
// height (y, height). GUI thread only.
#pragma once

#include <QString>

class QSettings;
class QWidget;

// The settings object of the geometry functions (the main window's, made with
// organisation "TarvelonSoftware" and application "Kestrin"); the caller
// keeps it. Until one is set the geometry functions do nothing.
void uiSetSettings(QSettings* settings);
QSettings* uiSettings();

// A stored geometry that fits and has no 0 among its four values is applied;
// one with a 0 (or none stored) leaves the window as it is; one that does not
// fit centres the window on the primary screen, keeping its size.
void uiRestoreWindowGeometry(const QString& name, QWidget* window);
// Stores the window's geometry when it fits; otherwise the last fitting one
// stays.
void uiSaveWindowGeometry(const QString& name, QWidget* window);
