// DialogImageDisplay: the full-size viewer of one image file in an Image
// view (black background), loaded once through xImageWindow::LoadImage and
// scaled to the dialog's size. A file that cannot be loaded leaves the view
// empty. Title "Image Display (<path>)". A tool window; its geometry is kept
// under "DialogImageDisplay". Callers set delete-on-close and show it
// without blocking. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

class Image;

class DialogImageDisplay : public QDialog {
  Q_OBJECT

 public:
  DialogImageDisplay(const QString& path, QWidget* parent = nullptr);
  ~DialogImageDisplay() override;

  Image* view() const { return view_; }

 private:
  void buildForm();

  Image* view_ = nullptr;
};
