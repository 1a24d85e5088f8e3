// The settings panels as the Maya submission form hosts them: a dialog with a
// scroll area (its dark style), the panels attached to it and given the
// form's look (label width 215, its style sheets and folder icon). The
// dialog gets a dark palette so that screenshots read as the client shows
// them.
#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QPushButton;
class QScrollArea;
class QWidget;
class xPanelsWidget;

class PanelsHost {
 public:
  PanelsHost();
  ~PanelsHost();
  PanelsHost(const PanelsHost&) = delete;
  PanelsHost& operator=(const PanelsHost&) = delete;

  // Builds the document's panels and shows the dialog.
  void show(const QJsonObject& document);

  QDialog dialog;
  QScrollArea* area = nullptr;
  xPanelsWidget* panels = nullptr;
};

// A JSON object from text (the test fails on a syntax error).
QJsonObject jsonObject(const char* text);

// The document the submission form hands over: five open sections with the
// kinds it writes (textbox, comboBox, directoryPath, checkbox).
QJsonObject submissionDocument();

// The title buttons of all panels, top to bottom, and their texts.
QList<QPushButton*> panelTitles(xPanelsWidget* panels);
QStringList panelTitleTexts(xPanelsWidget* panels);

// The widget in another column of the row that holds `widget` in its panel
// (null when that cell is empty), and the row number.
QWidget* sameRow(QWidget* widget, int column);
int rowOf(QWidget* widget);
// The widget at a cell of the panel that holds `inPanel`.
QWidget* cellAt(QWidget* inPanel, int row, int column);
