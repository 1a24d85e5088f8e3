// "Custom Branding": the studio's four branding images (logo, splash
// screen, background, e-mail header) as the farm keeps them in the studio's
// client record. Opening fetches them (500) into the temporary folder;
// Browse takes replacement PNG files of the fixed sizes; Apply sends the four
// files back (501). Made on the stack of the preferences' Branding button for
// one modal exec; both requests run on the GUI thread.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
struct BrandingImage;

class DialogBranding : public QDialog {
  Q_OBJECT
 public:
  explicit DialogBranding(QWidget* parent);
  ~DialogBranding() override;

 public slots:
  void on_pushButtonApply_clicked();
  void on_pushButtonTestSplash_clicked();
  void on_pushButtonBrowseLogo_clicked();
  void on_pushButtonBrowseSplash_clicked();
  void on_pushButtonBrowseBackground_clicked();
  void on_pushButtonReload_clicked();
  void on_pushButtonBrowseEmail_clicked();

 private:
  void buildForm();
  void fetchImages();
  void showPaths();
  void loadPreview(const BrandingImage& image);
  void browseSized(const BrandingImage& image);
  bool pathsValid();
  bool sendImages();

  // Logo, splash, background, e-mail header.
  QString paths_[4];
};

// The Branding button's body: runs the dialog modally over the parent.
void shellOpenBranding(QWidget* parent);
