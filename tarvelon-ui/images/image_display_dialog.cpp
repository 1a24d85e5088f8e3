/*
 * Builds the form, restores the saved geometry and only then loads and scales the picture, because
 * the scaling reads the dialog's current width and height. The picture is scaled once, in the
 * constructor, so later zooming works on that scaled pixmap. The destructor saves the geometry
 * under the name it was restored from.
 */
#include "tarvelon-ui/images/image_display_dialog.h"

#include <QPixmap>
#include <QStringList>
#include <QVBoxLayout>

#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/images/image_view.h"
#include "tarvelon-ui/images/image_window.h"

namespace {

const char* kWindowName = "DialogImageDisplay";

}  // namespace

DialogImageDisplay::DialogImageDisplay(const QString& path, QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  uiRestoreWindowGeometry(kWindowName, this);
  view_->setStyleSheet("background-color: black; font-size: 11px;font-family:ariel;font-weight:light;");
  xImageWindow loader;
  QImage image = loader.LoadImage(path);
  if (!image.isNull())
    view_->showPixmap(QPixmap::fromImage(image.scaled(width(), height(), Qt::KeepAspectRatio, Qt::FastTransformation)));
  QStringList missing;
  setWindowTitle(uiTranslateText("Image Display", missing) + " (" + path + ")");
}

DialogImageDisplay::~DialogImageDisplay() { uiSaveWindowGeometry(kWindowName, this); }

void DialogImageDisplay::buildForm() {
  setObjectName(kWindowName);
  resize(940, 677);
  setSizeGripEnabled(true);
  setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");
  // The view starts without a parent; addWidget gives it this dialog, which then deletes it.
  view_ = new Image(this);
  view_->setObjectName("graphicsView");
  layout->addWidget(view_);
}
