/*
 * Shows successive pictures in one frameless window: the constructor builds the shared form and
 * restores the geometry, and SetImage swaps the picture.
 */
#include "tarvelon-ui/images/image_popup.h"

#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/images/image_window.h"

namespace {

const char* kWindowName = "DialogImagePopup";

}  // namespace

DialogImagePopup::DialogImagePopup(QWidget* parent) : QDialog(parent) {
  picture_ = uiBuildPictureForm(this, kWindowName, &label_);
  // Replaces the tool-window flag that uiBuildPictureForm set.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  uiRestoreWindowGeometry(kWindowName, this);
}

void DialogImagePopup::SetImage(const QString& path) {
  // Saved at each new picture, so a move made by dragging since the last one is kept.
  uiSaveWindowGeometry(kWindowName, this);
  picture_->LoadImage(path);
  setWindowTitle(path);
  picture_->update();
}

void DialogImagePopup::mousePressEvent(QMouseEvent* event) { drag_.press(this, event); }
void DialogImagePopup::mouseMoveEvent(QMouseEvent* event) { drag_.move(this, event); }
void DialogImagePopup::mouseReleaseEvent(QMouseEvent*) { drag_.release(this); }
