// What the two small picture windows (the image pop-up and the progressive
// preview) share: their form, a black label holding a picture window, and
// moving the window by dragging it with the left mouse button while no
// keyboard modifier is held. GUI thread only.
#pragma once

#include <QPoint>

class QDialog;
class QLabel;
class QMouseEvent;
class QWidget;
class xImageWindow;

// Builds the form: object name, 400 x 300, size grip, title "Dialog", a
// vertical layout "verticalLayout" with the label "labelImage" (black), a
// grid layout without margins on the label and a picture window in its cell
// (0, 0); the dialog becomes a tool window. Returns the picture window and
// sets *label.
xImageWindow* uiBuildPictureForm(QDialog* dialog, const char* objectName, QLabel** label);

// The window's mouse handlers hand their events here.

class UiWindowDrag {
 public:
  // Remembers where inside the window the pointer is; a plain left press
  // starts a drag (closed-hand cursor).
  void press(QWidget* window, QMouseEvent* event);
  // While dragging, keeps the remembered point under the pointer (open-hand
  // cursor); the window keeps its size.
  void move(QWidget* window, QMouseEvent* event);
  // Ends the drag (arrow cursor).
  void release(QWidget* window);
  bool dragging() const { return dragging_; }

 private:
  QPoint offset_;
  bool dragging_ = false;
};
