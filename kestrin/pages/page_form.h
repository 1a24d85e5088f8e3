// Building blocks of the job pages' forms: group boxes of labelled rows.
// Widgets are made without a parent; the group takes them.
// Threads: GUI thread only.
#pragma once

#include <initializer_list>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// One row of a group's grid: its label text (a label with that object name
// when labelName is given), the field and a widget after it, such as a
// Browse button (null for none).
struct PageFormRow {
  const char* label;
  QWidget* field;
  QWidget* after = nullptr;
  const char* labelName = nullptr;
};
// A group box titled `title` holding the rows, appended to the layout.
QGroupBox* pageFormGroup(QVBoxLayout* layout, const char* title, std::initializer_list<PageFormRow> rows);

// A line edit with that object name and, when given, tool tip.
QLineEdit* pageLineEdit(const char* name, const char* toolTip = nullptr);
// A push button "Browse" with that object name.
QPushButton* pageBrowseButton(const char* name);
