#include "tarvelon-ui/panels/panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvelon-ui/panels/panels_widget.h"

xPanel::xPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

xPanelTitle::xPanelTitle(QWidget* parent, QGroupBox* body, const QString& title, int state)
    : QWidget(parent), body_(body) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* button = new QPushButton(title, this);
  button->setCheckable(true);
  button->setObjectName("xPanelTitle");
  if (state & xPanelsWidget::kPanelFixed) {
    button->setEnabled(false);
  } else {
    connect(button, &QPushButton::clicked, this, &xPanelTitle::slotTriggerPanel);
    if (state & xPanelsWidget::kPanelClosed) button->setChecked(true);
  }
  button->setStyleSheet("background-color: rgb(90,90,90);color:white;");
  layout->addWidget(button);
}

void xPanelTitle::slotTriggerPanel() {
  if (!body_) return;
  // isHidden, not isVisible: a window not yet shown still toggles.
  body_->setVisible(body_->isHidden());
  body_->adjustSize();
  body_->updateGeometry();
  // Layouts would only catch up on the next pass of the event loop; the
  // scroll area must know the new height before the user scrolls.
  for (QWidget* ancestor = body_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (QLayout* layout = ancestor->layout()) {
      layout->invalidate();
      layout->activate();
    }
    ancestor->updateGeometry();
    if (ancestor->isWindow()) break;
  }
}
