// Building blocks of the job pages' forms: group boxes of labelled rows.
// Widgets are made without a parent; the group takes them.
// Threads: GUI thread only.
#pragma once

#include <initializer_list>

#include "kestrin/pages/job_page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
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
// More rows below those the group has.
void pageFormAddRows(QGroupBox* group, std::initializer_list<PageFormRow> rows);

// Widgets side by side on one line of a row's field (the last ones keep
// their own width), as one widget without a parent.
QWidget* pageFormLine(std::initializer_list<QWidget*> widgets);

// A line edit with that object name and, when given, tool tip.
QLineEdit* pageLineEdit(const char* name, const char* toolTip = nullptr);
// A push button "Browse" with that object name.
QPushButton* pageBrowseButton(const char* name);

// The groups a page of the family begins and ends with. The first two:
// "Local Project Settings:" (the project with labelProjectDir and
// pushButtonBrowseProject, the rows of `afterProject`, the scene and the
// output, each with its Browse button) and "Render Frames:" (the frame list
// with labelFrameList and its hint, start, end, step, then `afterFrames`).
// They fill the family's widgets of `fields`, the page included.
struct PageCommonForm {
  QLabel* projectLabel;
  QPushButton* projectButton;
  QLabel* frameListLabel;
};
PageCommonForm pageCommonGroups(QWidget* page, QVBoxLayout* layout, JobPageFields& fields,
                                std::initializer_list<PageFormRow> afterProject = {},
                                std::initializer_list<PageFormRow> afterFrames = {});
// The first group alone, for pages whose frames differ: the project, the
// rows of `afterProject`, the scene (unless withScene is false: a page that
// names its scenes otherwise) and the output, into `fields`, the page
// included. Its frameListLabel is null.
PageCommonForm pageLocalGroup(QWidget* page, QVBoxLayout* layout, JobPageFields& fields,
                              std::initializer_list<PageFormRow> afterProject = {}, bool withScene = true);
// "Render Frames:" with a start and an end field only, under these labels.
void pageStartEndGroup(QVBoxLayout* layout, JobPageFields& fields, const char* startLabel = "Starting Frame:",
                       const char* endLabel = "Ending Frame:");

// The tile widgets of the pages that render tiles: the boxes "Enabled" and
// "Auto" (checkBoxTileRenderingEnabled, checkBoxTileRenderingAuto), a
// horizontal slider at `min` within min..max and a centred label showing
// "-" until the page fills it.
struct PageTileWidgets {
  QCheckBox* enabled;
  QCheckBox* automatic;
};
PageTileWidgets pageTileBoxes();
QSlider* pageSlider(const char* name, int min, int max);
QLabel* pageValueLabel(const char* name);

// The last group: the additional options under `title`, into `fields`.
void pageOptionsGroup(QVBoxLayout* layout, const char* title, JobPageFields& fields);
