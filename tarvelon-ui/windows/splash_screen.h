// DialogSplashScreen: the start-up picture, frameless and centred, for three
// seconds. The window is (screen width / 5) x 550; the picture is scaled
// (fast, keeping its aspect ratio) to cover 550 x (screen width / 5), the
// label's two sides swapped, and the window moves so that the picture is
// centred on the primary screen. A picture that does not load leaves the
// label's "TextLabel" and the window where it is; it still closes after
// three seconds. The main window marks it delete-on-close.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

class DialogSplashScreen : public QDialog {
  Q_OBJECT

 public:
  explicit DialogSplashScreen(const QString& imagePath, QWidget* parent = nullptr);

 private:
  void buildForm();
  void showPicture(const QString& imagePath, const QRect& screen);

  QLabel* label_ = nullptr;
  QTimer* timer_ = nullptr;
};
