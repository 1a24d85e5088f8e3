/*
 * Double clicks leave as a signal carrying the event; the empty handlers leave presses, releases
 * and moves accepted, so they go no further to the parent.
 */
#include "tarvelon-ui/images/image_label.h"

#include <QMouseEvent>

QImageLabel::QImageLabel(QWidget* parent) : QLabel(parent) {}

void QImageLabel::mousePressEvent(QMouseEvent*) {}
void QImageLabel::mouseReleaseEvent(QMouseEvent*) {}
void QImageLabel::mouseMoveEvent(QMouseEvent*) {}
void QImageLabel::enterEvent(QEvent*) {}
void QImageLabel::leaveEvent(QEvent*) {}

void QImageLabel::mouseDoubleClickEvent(QMouseEvent* event) { emit mouseDoubleClickSignal(event); }
