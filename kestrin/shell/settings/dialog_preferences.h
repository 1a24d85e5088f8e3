// "Preferences": the settings words, the folders, the interface locale and
// the e-mail notification choice, and the buttons to the neighbouring
// dialogs. Made on the stack of the opening action for one modal exec on the
// GUI thread; Apply stores everything and accepts, Cancel stores nothing.
// Apply's two requests (547, 555) run on the GUI thread and block it while a
// connection opens: that is the service's own behaviour for these settings.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialogs of other parts of the client that the preferences open. Each
// part registers its opener when it lands; a button without one stays
// disabled.
enum class PreferencesNeighbour { kFtpProfiles, kPlugins, kDownloadClient };
using ShellDialogOpener = std::function<void(QWidget* parent)>;
// An empty opener withdraws it.
void preferencesSetOpener(PreferencesNeighbour which, ShellDialogOpener opener);

class DialogPreferences : public QDialog {
  Q_OBJECT
 public:
  explicit DialogPreferences(QWidget* parent);

 public slots:
  void on_pushButtonApply_clicked();
  void on_pushButtonFtpProfiles_clicked();
  void on_pushButtonPlugins_clicked();
  void on_pushButtonDownloadClient_clicked();
  void on_pushButtonTempFolder_clicked();
  void on_pushButtonDefOutputFolder_clicked();
  void on_pushButtonBranding_clicked();
  void on_pushButtonLocale_clicked();

 private:
  void buildForm();
  void showValues();
  void fillEmailChoices();
  void fillLocales();
  bool foldersValid();
  void storeWords();
  void storeEmailChoice();
  void storeLocale();
  void fetchTranslation(const QString& locale);
  void openNeighbour(PreferencesNeighbour which);
  void pickFolderInto(QLineEdit* edit);

  QString localeAtOpening_;
  int emailChoiceAtOpening_ = -1;
};

// The Preferences action's body: runs the dialog modally over the parent.
void shellOpenPreferences(QWidget* parent);
