/*
 * Builds the form shared by the picture windows and moves a window with the mouse. A press records
 * the pointer's place inside the window, each move subtracts it from the pointer's screen
 * position, and the release ends the drag.
 */
#include "tarvelon-ui/images/picture_form.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "tarvelon-ui/images/image_window.h"

void UiWindowDrag::press(QWidget* window, QMouseEvent* event) {
  offset_ = window->mapFromGlobal(event->globalPos());
  if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
    window->setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
  }
}

void UiWindowDrag::move(QWidget* window, QMouseEvent* event) {
  if (!dragging_) return;
  window->setCursor(Qt::OpenHandCursor);
  // With the window at (100, 50), a press at (130, 70) stores (30, 20); moving the pointer to
  // (200, 90) puts the window at (170, 70).
  window->setGeometry(QRect(event->globalPos() - offset_, window->size()));
}

void UiWindowDrag::release(QWidget* window) {
  dragging_ = false;
  window->setCursor(Qt::ArrowCursor);
}

xImageWindow* uiBuildPictureForm(QDialog* dialog, const char* objectName, QLabel** label) {
  dialog->setObjectName(objectName);
  dialog->resize(400, 300);
  dialog->setSizeGripEnabled(true);
  dialog->setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(dialog);
  layout->setObjectName("verticalLayout");
  *label = new QLabel(dialog);
  (*label)->setObjectName("labelImage");
  layout->addWidget(*label);
  dialog->setWindowFlags(Qt::Tool);
  (*label)->setStyleSheet("QLabel {background-color: black;}");
  auto* grid = new QGridLayout(*label);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* picture = new xImageWindow(*label);
  // With no margins the picture window covers the whole label, so the black shows only where no
  // picture is painted.
  grid->addWidget(picture, 0, 0);
  return picture;
}
