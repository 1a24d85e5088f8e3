// The splash screen as it will appear at start: a frameless window a fifth
// of the screen wide and 450 high showing the image, centred on the screen,
// that closes itself 5 seconds after it shows (setting shell.splash_preview_ms).
// Run modally on the GUI thread by the branding editor.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

class DialogBrandingSplashTest : public QDialog {
  Q_OBJECT
 public:
  DialogBrandingSplashTest(QString imagePath, QWidget* parent);
  QTimer* closeTimer() const { return closeTimer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  QTimer* closeTimer_ = nullptr;
};
