// DialogAppProfileSelect: "Application Profile Select", the choice of the
// application profile a dropped scene is analysed with: the session's
// profiles of one application. After an accepted exec its `selection`
// (also the Qt property "selection", which the shell's drop reads) holds
// the chosen profile name; Cancel leaves it empty. GUI thread.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;

class DialogAppProfileSelect : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString selection MEMBER selection)
 public:
  DialogAppProfileSelect(int applicationId, QWidget* parent);

  // Whether the session's profile list names the application: the shell's
  // own check, analysisHasAppProfile (scene_drop.h).
  static bool HasProfile(int applicationId);

  QString selection;

 public slots:
  void on_pushButtonSelect_clicked();

 private:
  QLabel* labelIcon_ = nullptr;
  QLabel* labelTemplate_ = nullptr;
  QComboBox* comboBoxProfile_ = nullptr;
};
