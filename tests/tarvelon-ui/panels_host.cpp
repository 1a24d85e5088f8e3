/*
 * Sets up a dark dialog with a scroll area and a panels widget, feeds it a schema document and
 * finds the resulting widgets by their place in a panel's grid. The constructor does the part that
 * needs no document; show() then hands one over and waits for the window. jsonObject() turns
 * literal text into such a document, and submissionDocument() uses it for a large sample. The cell
 * lookups share gridOf(), so a caller needs one known widget of a panel to reach its neighbours.
 */
#include "tests/tarvelon-ui/panels_host.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLayoutItem>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "tarvelon-ui/panels/panels_widget.h"
#include "tests/support/qt/qt_wait.h"

// The dialog is a direct member, and area and panels are created with it as their parent. Nothing
// here deletes the two raw pointers, and they must not be used once the host is gone.
PanelsHost::PanelsHost() {
  dialog.resize(1028, 587);
  // Starts from the dialog's current palette and changes six roles; the rest keep their platform
  // colours. Window matches the scroll area's style sheet (56) and Base matches the line edits'
  // (40).
  QPalette dark = dialog.palette();
  dark.setColor(QPalette::Window, QColor(56, 56, 56));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(40, 40, 40));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(70, 70, 70));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dialog.setPalette(dark);
  auto* layout = new QVBoxLayout(&dialog);
  area = new QScrollArea(&dialog);
  // Lets the content follow the viewport's size; without it the content would keep its own width
  // when the dialog is resized.
  area->setWidgetResizable(true);
  // A sheet without a selector also applies to the widgets inside the area.
  area->setStyleSheet("background-color:rgb(56,56,56);");
  layout->addWidget(area);

  panels = new xPanelsWidget(&dialog);
  panels->AttachToScrollArea(area);
  // The look is set here so that it is in place before show() passes in the first document.
  panels->SetLabelWidth(215);
  panels->SetButtonIcon(":/icons/resources/folder.png");
  panels->SetLineEditStyleSheet("background-color: rgb(40,40,40);");
  panels->SetLabelStyleSheet("background-color: rgb(90,90,90);");
  panels->SetComboBoxStyleSheet("background-color: rgb(40,40,40);");
  panels->SetSpinBoxStyleSheet("background-color: rgb(40,40,40);");
  panels->SetCheckBoxStyleSheet("background-color: rgb(90,90,90);");
  panels->SetBrowseIcon(":/icons/resources/folder.png");
}

PanelsHost::~PanelsHost() = default;

// The schema goes in before the dialog is shown, so the rows exist at its first layout. A window
// that does not appear within the wait fails the test but does not stop it, because EXPECT_TRUE is
// not fatal.
void PanelsHost::show(const QJsonObject& document) {
  panels->SetSchema(document);
  dialog.show();
  EXPECT_TRUE(waitUntilQt([&] { return dialog.isVisible() && panels->isVisible(); }));
}

// After a syntax error the caller still gets an object, an empty one, and the test runs on. Text
// that is valid JSON but has an array at the top also gives an empty object, without a failure
// here.
QJsonObject jsonObject(const char* text) {
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// A combo box's "default" is an index into "values": 0 in renderQueue means "Normal". Some field
// names contain a colon themselves, such as frames:frameList. In the raw string the regex keeps
// its doubled backslashes for the JSON parser, which turns \\d into \d.
QJsonObject submissionDocument() {
  return jsonObject(R"({"schema": [
    {"General Render Options": {"panelState": "open", "fields": [
      {"appProfile": {"isUpdated": false, "nice_name": "Application Profile", "tool_tips": "Application Profile",
                      "readOnly": true, "default": "Maya 2024 Arnold", "validator": "none", "regex": "none",
                      "type": "string", "widget": "textbox"}},
      {"jobId": {"isUpdated": false, "nice_name": "Job Identifier", "tool_tips": "Name of job in rendering workflow",
                 "readOnly": false, "default": "shot_010", "validator": "none", "regex": "none",
                 "type": "string", "widget": "textbox"}},
      {"renderQueue": {"isUpdated": false, "nice_name": "Render Priority Queue", "tool_tips": "Render priority queue",
                       "readOnly": false, "default": 0, "values": ["Normal", "High", "Low"],
                       "type": "string", "widget": "comboBox"}},
      {"frames:framesPerSlice": {"isUpdated": false, "nice_name": "Frames Per Slice", "tool_tips": "Frames Per Slice",
                                 "readOnly": false, "default": "1", "validator": "int", "regex": "none",
                                 "type": "string", "widget": "textbox", "maxWidth": 100}}]}},
    {"Local Project Options": {"panelState": "open", "fields": [
      {"projectFolder": {"isUpdated": false, "nice_name": "Project Folder", "tool_tips": "User's project folder",
                         "readOnly": true, "default": "/home/artist/projects/shot_010", "validator": "none",
                         "regex": "none", "type": "string", "widget": "textbox"}},
      {"outputDir": {"isUpdated": false, "nice_name": "Output Folder", "tool_tips": "User's output folder",
                     "readOnly": false, "default": "", "type": "string", "widget": "directoryPath"}}]}},
    {"Render Frame Settings": {"panelState": "open", "fields": [
      {"frames:frameList": {"isUpdated": false, "nice_name": "Frame List", "tool_tips": "Frame List",
                            "readOnly": false, "default": "1-10", "validator": "regex",
                            "regex": "^(\\d+([:-]\\d+)?)(,(\\d+([:-]\\d+)?))*$",
                            "type": "string", "widget": "textbox", "maxWidth": 100}},
      {"frames:startFrame": {"isUpdated": false, "nice_name": "Start Frame", "tool_tips": "Start Frame",
                             "readOnly": false, "default": "1", "validator": "int", "regex": "none",
                             "type": "string", "widget": "textbox", "maxWidth": 100}}]}},
    {"Render Settings": {"panelState": "open", "fields": [
      {"imageGeneration:imageFormat": {"isUpdated": false, "nice_name": "Image Format", "tool_tips": "Image Format",
                                       "readOnly": false, "default": 0, "values": ["png", "exr", "tif"],
                                       "type": "string", "widget": "comboBox", "maxWidth": 100}},
      {"useGpu": {"isUpdated": false, "nice_name": "Render on GPU", "tool_tips": "Render on GPU",
                  "readOnly": false, "default": false, "type": "string", "widget": "checkbox2"}}]}},
    {"Maya Specific Settings": {"panelState": "open", "fields": [
      {"cameraToRender": {"isUpdated": false, "nice_name": "Camera Name", "tool_tips": "Camera Name",
                          "readOnly": false, "default": 0, "values": ["<default>"],
                          "type": "string", "widget": "comboBox"}},
      {"renderLayers": {"isUpdated": false, "nice_name": "Render Layers", "tool_tips": "Render Layers",
                        "readOnly": false, "default": "", "validator": "none", "regex": "none",
                        "type": "string", "widget": "textbox", "maxWidth": 200}}]}}
  ]})");
}

// Searches the whole child tree by object name, so hidden titles count too. The order is that of
// the object tree, not one measured from screen positions.
QList<QPushButton*> panelTitles(xPanelsWidget* panels) {
  return panels->findChildren<QPushButton*>("xPanelTitle");
}

QStringList panelTitleTexts(xPanelsWidget* panels) {
  QStringList texts;
  for (QPushButton* title : panelTitles(panels)) texts << title->text();
  return texts;
}

namespace {

// Looks at the direct parent alone: a widget nested deeper inside a cell, a null widget or a
// parent that is no group box gives null, which the callers below pass on as "not found".
QGridLayout* gridOf(QWidget* widget) {
  auto* body = widget ? qobject_cast<QGroupBox*>(widget->parentWidget()) : nullptr;
  return body ? qobject_cast<QGridLayout*>(body->layout()) : nullptr;
}

}  // namespace

// Returns -1 when there is no grid or the widget is not an item of it. For a widget that spans
// several rows the result is the first of them.
int rowOf(QWidget* widget) {
  QGridLayout* grid = gridOf(widget);
  int index = grid ? grid->indexOf(widget) : -1;
  if (index < 0) return -1;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
  return row;
}

// An item that spans columns is found at each cell it covers. A cell that holds a layout or a
// spacer gives null just as an empty one does.
QWidget* cellAt(QWidget* inPanel, int row, int column) {
  QGridLayout* grid = gridOf(inPanel);
  QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
  return item ? item->widget() : nullptr;
}

// The row is checked first so that -1 does not reach the grid as a position. Asking for the
// widget's own column returns the widget itself.
QWidget* sameRow(QWidget* widget, int column) {
  int row = rowOf(widget);
  return row < 0 ? nullptr : cellAt(widget, row, column);
}
