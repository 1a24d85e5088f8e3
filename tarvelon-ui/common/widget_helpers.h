// Helpers over single widgets: re-sorting a combo box, a picture from bytes,
// opening a file or folder with the desktop, and the named widgets of forms
// built in code. GUI thread only.
#pragma once

#include <QString>
#include <utility>

class QComboBox;
class QFrame;
class QLabel;
class QWidget;

// A new widget made from the arguments, with its object name set (the name
// the form's slots and the tests find it by).
template <typename Widget, typename... Args>
Widget* uiNamedWidget(const char* name, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(name);
  return widget;
}
// A sunken horizontal line of a form.
QFrame* uiHorizontalLine(QWidget* parent, const char* name);

// Rebuilds the items (text, icon, Qt::UserRole data) in ascending,
// case-sensitive order of their texts (UTF-16 code units: "A", "B", "a") and
// makes the previously current text current again. Items with equal texts
// all come back with the icon and data of the first of them. An empty box is
// left alone.
// The flag is accepted because callers pass one; every caller passes false,
// the order above, and no other order exists.
void uiSortComboBox(QComboBox* box, bool flag = false);

// Decodes an image from memory (format detected from the bytes) and shows it
// scaled to the label's current width; bytes that do not decode write the
// warning "ERROR" and leave an empty picture.
void uiSetLabelImage(QLabel* label, const char* data, int size);

// Opens an existing file (its registered application) or folder (the file
// browser) through QDesktopServices, as the file URL of the local path:
// a path is never read as a URL, so "http:..." or "x:y" stays a file name.
// Writes "pathpathpath: <path>" to the debug output first; a path where
// nothing exists opens nothing.
void uiOpenPath(const QString& path);
