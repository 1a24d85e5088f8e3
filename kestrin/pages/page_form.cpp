#include "kestrin/pages/page_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "tarvelon-ui/common/widget_helpers.h"

namespace {

void addRow(QGroupBox* group, QGridLayout* grid, int at, const PageFormRow& row) {
  auto* label = new QLabel(row.label, group);
  if (row.labelName) label->setObjectName(row.labelName);
  grid->addWidget(label, at, 0);
  if (row.field) grid->addWidget(row.field, at, 1);
  if (row.after) grid->addWidget(row.after, at, 2);
}

// Appends rows below those a group has.
void addRows(QGroupBox* group, std::initializer_list<PageFormRow> rows) {
  auto* grid = static_cast<QGridLayout*>(group->layout());
  int at = grid->rowCount();
  for (const PageFormRow& row : rows) addRow(group, grid, at++, row);
}

}  // namespace

QGroupBox* pageFormGroup(QVBoxLayout* layout, const char* title, std::initializer_list<PageFormRow> rows) {
  auto* group = new QGroupBox(title);
  auto* grid = new QGridLayout(group);
  int at = 0;
  for (const PageFormRow& row : rows) addRow(group, grid, at++, row);
  grid->setColumnStretch(1, 1);
  layout->addWidget(group);
  return group;
}

QWidget* pageFormLine(std::initializer_list<QWidget*> widgets) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  layout->addStretch();
  return line;
}

void pageFormAddRows(QGroupBox* group, std::initializer_list<PageFormRow> rows) { addRows(group, rows); }

QLineEdit* pageLineEdit(const char* name, const char* toolTip) {
  auto* edit = uiNamedWidget<QLineEdit>(name);
  if (toolTip) edit->setToolTip(toolTip);
  return edit;
}

QPushButton* pageBrowseButton(const char* name) { return uiNamedWidget<QPushButton>(name, "Browse"); }

PageCommonForm pageLocalGroup(QWidget* page, QVBoxLayout* layout, JobPageFields& f,
                              std::initializer_list<PageFormRow> afterProject, bool withScene) {
  f.page = page;
  f.projectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  f.outputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  PageCommonForm form{nullptr, pageBrowseButton("pushButtonBrowseProject"), nullptr};
  QGroupBox* local = pageFormGroup(layout, "Local Project Settings:",
                                   {{"Project Directory:", f.projectDir, form.projectButton, "labelProjectDir"}});
  addRows(local, afterProject);
  if (withScene) {
    f.sceneName = pageLineEdit("lineEditSceneName", "Scene file to render");
    f.sceneName->setReadOnly(true);
    addRows(local, {{"Scene File Name:", f.sceneName, pageBrowseButton("pushButtonBrowseSceneFile")}});
  }
  addRows(local, {{"Output Directory:", f.outputDir, pageBrowseButton("pushButtonBrowseOutput")}});
  form.projectLabel = local->findChild<QLabel*>("labelProjectDir");
  return form;
}

void pageStartEndGroup(QVBoxLayout* layout, JobPageFields& f, const char* startLabel, const char* endLabel) {
  f.startFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  f.endFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  for (QLineEdit* field : {f.startFrame, f.endFrame}) field->setMaximumWidth(100);
  pageFormGroup(layout, "Render Frames:",
                {{startLabel, pageFormLine({f.startFrame})}, {endLabel, pageFormLine({f.endFrame})}});
}

PageCommonForm pageCommonGroups(QWidget* page, QVBoxLayout* layout, JobPageFields& f,
                                std::initializer_list<PageFormRow> afterProject,
                                std::initializer_list<PageFormRow> afterFrames) {
  PageCommonForm form = pageLocalGroup(page, layout, f, afterProject);
  f.frameList = pageLineEdit("lineEditFrameList", "Comma-separated list of frames to render");
  f.startFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  f.endFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  f.stepFrame = pageLineEdit("lineEditStepFrame", "Render every N frames");
  for (QLineEdit* field : {f.startFrame, f.endFrame, f.stepFrame}) field->setMaximumWidth(100);
  QGroupBox* frames = pageFormGroup(
      layout, "Render Frames:",
      {{"Frame List:", f.frameList, new QLabel("Ex:2:5,7:10,11,14-17   "), "labelFrameList"},
       {"Starting Frame:", f.startFrame},
       {"Ending Frame:", f.endFrame},
       {"Step Frame:", f.stepFrame}});
  addRows(frames, afterFrames);
  form.frameListLabel = frames->findChild<QLabel*>("labelFrameList");
  return form;
}

PageTileWidgets pageTileBoxes() {
  PageTileWidgets tiles{uiNamedWidget<QCheckBox>("checkBoxTileRenderingEnabled", "Enabled"),
                        uiNamedWidget<QCheckBox>("checkBoxTileRenderingAuto", "Auto")};
  tiles.automatic->setToolTip("Based on nodes in render pool, automatically calculate tile render rows.");
  return tiles;
}

QSlider* pageSlider(const char* name, int min, int max) {
  auto* slider = uiNamedWidget<QSlider>(name, Qt::Horizontal);
  slider->setRange(min, max);
  slider->setValue(min);
  return slider;
}

QLabel* pageValueLabel(const char* name) {
  auto* label = uiNamedWidget<QLabel>(name, "-");
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumWidth(30);
  return label;
}

void pageOptionsGroup(QVBoxLayout* layout, const char* title, JobPageFields& f) {
  f.additionalOptions = pageLineEdit(
      "lineEditAdditionalOptions",
      "Additional command line options passed to render. See renderer documention for supported commands.");
  pageFormGroup(layout, title, {{"Options:", f.additionalOptions}});
}
