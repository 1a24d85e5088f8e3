// The two parts of one collapsible panel of xPanelsWidget: the panel itself
// (title bar above body) and its title bar, a checkable button that hides
// and shows the body. A checked title marks a collapsed panel. GUI thread
// only; both are Qt children of the panels widget.
#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;

class xPanel : public QWidget {
  Q_OBJECT

 public:
  // A vertical layout without margins or spacing, filled by its creator.
  explicit xPanel(QWidget* parent = nullptr);
};

class xPanelTitle : public QWidget {
  Q_OBJECT

 public:
  // State bits as xPanelsWidget::AddPanel takes them: 1 the button is
  // disabled and toggles nothing, 4 it starts checked (the body starts
  // hidden by the panels widget).
  xPanelTitle(QWidget* parent, QGroupBox* body, const QString& title, int state);

 public slots:
  // Hides a visible body, shows a hidden one, and has every layout up to the
  // window follow at once, so that the column of panels and its scroll range
  // match the new height.
  void slotTriggerPanel();

 private:
  QGroupBox* body_;
};
