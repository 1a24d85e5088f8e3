// The main window's thumbnail strip: placeholders, the format chooser, the
// loaded thumbnails and the image windows opened from them.
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QStringList>
#include <algorithm>

#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/thumbnail_label.h"
#include "tarvelon-ui/images/image_display_dialog.h"
#include "tarvelon-ui/images/image_popup.h"

namespace {

constexpr int kThumbnailWidth = 183, kThumbnailHeight = 103, kNameHeight = 20;
const char* const kPlaceholderStyle =
    "background-color: black; border-radius: 5px;font-size: 22px;font-family:ariel;font-weight:bold;";

}  // namespace

void MainWindow::seedThumbnailStrip(const QString& jobText, const QString& folder, int first, int last, int step) {
  clearThumbnailStrip();
  thumbnailGrid_ = new QGridLayout(ui->scrollAreaWidgetContents);
  thumbnailTotal_ = step < 1 || last < first ? 0 : static_cast<uint32_t>((last - first) / step + 1);
  thumbnailJobText_ = jobText;
  initThumbnailThread_.firstFrame = createThumbnailThread_.firstFrame = first;
  initThumbnailThread_.lastFrame = createThumbnailThread_.lastFrame = last;
  initThumbnailThread_.step = createThumbnailThread_.step = step;
  createThumbnailThread_.folder = folder;
  initThumbnailThread_.start();
  // The placeholders are queued before the first load's results.
  initThumbnailThread_.wait();
  createThumbnailThread_.reset = true;
  createThumbnailThread_.start();
}

void MainWindow::clearThumbnailStrip() {
  initThumbnailThread_.wait();
  createThumbnailThread_.wait();
  for (const ThumbnailEntry& entry : thumbnails_) {
    delete entry.image;
    delete entry.name;
  }
  thumbnails_.clear();
  thumbnailsByFrame_.clear();
  thumbnailsLoaded_ = 0;
  // A layout's column count never shrinks: the new strip gets a new grid.
  delete thumbnailGrid_;
  thumbnailGrid_ = nullptr;
  formats_.clear();
  chosenFormat_ = ThumbnailFormat();
  createThumbnailThread_.formats.clear();
  createThumbnailThread_.chosen = ThumbnailFormat();
}

void MainWindow::InitThumbnailThreadSlot(u_int frame) {
  if (!thumbnailGrid_) return;
  const int column = thumbnailGrid_->columnCount() == 1 && !thumbnailGrid_->itemAtPosition(0, 0)
                         ? 0
                         : thumbnailGrid_->columnCount();
  auto* image = new CThumbNailLabel(static_cast<int>(frame), this);
  image->hide();
  image->setText(QString::number(frame));
  image->setFixedSize(kThumbnailWidth, kThumbnailHeight);
  image->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  image->setStyleSheet(kPlaceholderStyle);
  connect(image, &CThumbNailLabel::doubleClicked, this, &MainWindow::OpenImage);
  thumbnailGrid_->addWidget(image, 0, column);
  auto* name = new QLabel(this);
  name->hide();
  name->setFixedSize(kThumbnailWidth, kNameHeight);
  name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  thumbnailGrid_->addWidget(name, 1, column);
  thumbnailsByFrame_.insert(frame, thumbnails_.size());
  thumbnails_.push_back({false, frame, image, name});
  image->show();
  name->show();
}

void MainWindow::AddImageFormatSlot(HLV_IMG_LIST* images, QString name) {
  if (formats_.empty()) ui->comboBoxFrameFormat->clear();
  const QString folder = name.isEmpty() ? QString("./") : QString("./%1/").arg(name);
  QStringList texts;
  {
    QMutexLocker locked(&shellImageListLock());
    for (size_t i = 0; HLV_IMG_SEQ* sequence = hlvImageListGetAt(images, i); ++i) {
      const ThumbnailFormat format{images, sequence};
      if (!shellThumbnailSequenceShown(sequence) ||
          std::find(formats_.begin(), formats_.end(), format) != formats_.end())
        continue;
      formats_.push_back(format);
      texts << folder + QString("%1 (*) %2").arg(QString::fromUtf8(sequence->prefix),
                                                  QString::fromUtf8(sequence->suffix));
    }
  }
  // The first item changes the chooser's index, whose slot reads the
  // format list: the items are added after the list is complete.
  const int firstIndex = static_cast<int>(formats_.size()) - texts.size();
  for (int i = 0; i < texts.size(); ++i) ui->comboBoxFrameFormat->addItem(texts[i], firstIndex + i);
}

void MainWindow::currentFormatIndexChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= formats_.size()) return;
  chosenFormat_ = formats_[static_cast<size_t>(index)];
  if (!chosenFormat_.list || !chosenFormat_.sequence || createThumbnailThread_.isRunning()) return;
  ui->comboBoxFrameFormat->setEnabled(false);
  createThumbnailThread_.reset = true;
  createThumbnailThread_.chosen = chosenFormat_;
  createThumbnailThread_.start();
}

void MainWindow::CreateThumbnailDoneSlot() { ui->comboBoxFrameFormat->setEnabled(true); }

void MainWindow::refreshThumbnailStrip(const QString& text) {
  if (!(g_uiSettingsFlags & SHELL_SETTING_THUMBNAILS)) return;
  if (!text.contains(thumbnailJobText_) || createThumbnailThread_.isRunning()) return;
  createThumbnailThread_.reset = false;
  createThumbnailThread_.start();
}

void MainWindow::on_pushButtonThumnailRefresh_clicked() { refreshThumbnailStrip(thumbnailJobText_); }

void MainWindow::SetImageSlot(u_int frame, QString path, QImage* image) {
  for (auto at = thumbnailsByFrame_.find(frame); at != thumbnailsByFrame_.end() && at.key() == frame; ++at) {
    ThumbnailEntry& entry = thumbnails_[at.value()];
    if (entry.loaded) --thumbnailsLoaded_;
    entry.loaded = false;
    entry.image->clear();
    entry.image->setText(QString::number(frame));
    if (image) {
      entry.loaded = true;
      ++thumbnailsLoaded_;
      entry.image->setPixmap(QPixmap::fromImage(*image));
      entry.image->setObjectName(path);
      entry.name->setText(QFileInfo(path).fileName());
    } else {
      entry.name->clear();
    }
  }
  delete image;
  ui->progressBarThumbnail->setValue(thumbnailTotal_ ? static_cast<int>(thumbnailsLoaded_ * 100 / thumbnailTotal_) : 0);
  ui->lineEditThumbNailCount->setText(QString("%1 of %2").arg(thumbnailsLoaded_).arg(thumbnailTotal_));
}

void MainWindow::OpenImage(int, QString path) {
  if (!QFileInfo(path).isFile()) return;
  auto* display = new DialogImageDisplay(path, this);
  display->setAttribute(Qt::WA_DeleteOnClose);
  display->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  display->show();
}

DialogImagePopup* MainWindow::imagePopup() const { return imagePopup_.data(); }

void MainWindow::createImagePopup() {
  imagePopup_ = new DialogImagePopup(this);
  imagePopup_->setAttribute(Qt::WA_DeleteOnClose);
  imagePopup_->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  // Named after the action that shows it until an image names it.
  imagePopup_->setWindowTitle(shellTranslated("Detached Image Preview"));
}

void MainWindow::on_actionShow_Detached_Image_Preview_triggered() {
  if (!imagePopup_) return;
  imagePopup_->setVisible(imagePopup_->isHidden());
}
