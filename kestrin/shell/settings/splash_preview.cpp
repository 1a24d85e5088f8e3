#include "kestrin/shell/settings/splash_preview.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "halvex/core/settings.h"

DialogBrandingSplashTest::DialogBrandingSplashTest(QString imagePath, QWidget* parent) : QDialog(parent) {
  setObjectName("DialogBrandingSplashTest");
  setWindowTitle("Dialog");
  resize(657, 565);
  label_ = new QLabel("TextLabel", this);
  label_->setObjectName("label");
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  label_->resize(screen.width() / 5, 450);
  resize(screen.width() / 5, 450);
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  QImage image(imagePath);
  if (!image.isNull()) {
    // Width from the label's height and height from its width: the picture
    // covers the preview whichever way it is turned.
    QImage scaled =
        image.scaled(label_->height(), label_->width(), Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    move(screen.width() / 2 - scaled.width() / 2, screen.height() / 2 - scaled.height() / 2);
    setAttribute(Qt::WA_TranslucentBackground);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setPixmap(QPixmap::fromImage(scaled));
  }
  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  connect(closeTimer_, &QTimer::timeout, this, &DialogBrandingSplashTest::closeWhenRunning);
  closeTimer_->setInterval(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_SHELL_SPLASH_PREVIEW_MS))));
}

int DialogBrandingSplashTest::exec() {
  loopLevel_ = QThread::currentThread()->loopLevel() + 1;
  const int result = QDialog::exec();
  loopLevel_ = 0;
  return result;
}

// A close before exec() entered its loop (a busy machine can handle the
// timer while the window is still being shown) would hide the window and
// leave that loop waiting for ever: it is put off until the loop runs.
void DialogBrandingSplashTest::closeWhenRunning() {
  if (loopLevel_ && QThread::currentThread()->loopLevel() < loopLevel_) {
    QTimer::singleShot(1, this, &DialogBrandingSplashTest::closeWhenRunning);
    return;
  }
  close();
}

// The time counts from the showing: a close that came before the window was
// up would leave a frameless modal window that never goes.
void DialogBrandingSplashTest::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!closeTimer_->isActive()) closeTimer_->start();
}

void DialogBrandingSplashTest::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (label_) setMask(label_->geometry());
}
