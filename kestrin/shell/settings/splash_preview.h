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
  // Runs the preview modally until it closes itself.
  int exec() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Closes the preview once its own event loop runs; earlier (events
  // handled while the window was being shown) it waits for that loop.
  void closeWhenRunning();

  QLabel* label_ = nullptr;
  QTimer* closeTimer_ = nullptr;
  int loopLevel_ = 0;  // the event loop level of exec(), 0 outside it
};
