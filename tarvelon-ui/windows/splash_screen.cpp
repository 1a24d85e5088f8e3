/*
 * Shows a picture in a frameless window that closes itself by timer. The constructor sizes the
 * window and label from the primary screen before loading the picture, because the scaling reads
 * the label's size.
 */
#include "tarvelon-ui/windows/splash_screen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "halvex/core/settings.h"
#include "tarvelon-ui/images/bounded_image.h"

DialogSplashScreen::DialogSplashScreen(const QString& imagePath, QWidget* parent) : QDialog(parent) {
  buildForm();
  // With no screen the rectangle is empty and the width below becomes 0; a 1920 pixel wide screen
  // gives 384 x 550.
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect screenArea = screen ? screen->geometry() : QRect();
  QSize size(screenArea.width() / 5, 550);
  resize(size);
  label_->resize(size);
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  showPicture(imagePath, screenArea);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &QDialog::close);
  // The time runs from construction, not from when the window is shown.
  timer_->start(static_cast<int>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_UI_SPLASH_MS)))));
}

void DialogSplashScreen::buildForm() {
  setObjectName("DialogSplashScreen");
  resize(553, 331);
  setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");
  label_ = new QLabel("TextLabel", this);
  label_->setObjectName("label");
  layout->addWidget(label_);
}

void DialogSplashScreen::showPicture(const QString& imagePath, const QRect& screen) {
  QPixmap picture = QPixmap::fromImage(uiReadImageBounded(imagePath));
  if (picture.isNull()) return;
  QPixmap scaled = picture.scaled(QSize(label_->height(), label_->width()),
                                  Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
  // On a 1920 x 1080 screen a 768 x 384 picture puts the window's corner at (576, 348).
  move(screen.width() / 2 - scaled.width() / 2, screen.height() / 2 - scaled.height() / 2);
  setAttribute(Qt::WA_TranslucentBackground);
  label_->setAttribute(Qt::WA_TranslucentBackground);
  label_->setPixmap(scaled);
}
