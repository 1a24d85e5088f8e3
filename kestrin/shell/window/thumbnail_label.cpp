#include "kestrin/shell/window/thumbnail_label.h"

CThumbNailLabel::CThumbNailLabel(int frame, QWidget* parent) : QLabel(parent), frame_(frame) {}

void CThumbNailLabel::mousePressEvent(QMouseEvent*) { emit clicked(frame_, objectName()); }

void CThumbNailLabel::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(frame_, objectName()); }
