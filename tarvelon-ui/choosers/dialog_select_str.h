// The two-list string chooser: strings to choose from on the left, chosen
// strings on the right, buttons between them, and an edit line that adds
// strings to or removes strings from the left list. With single choice the
// right list holds at most one string. GUI thread; made on the stack and run
// with exec().
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class DialogSelectStr : public QDialog {
  Q_OBJECT
 public:
  // A right string that is not among the left ones shows on the right only.
  DialogSelectStr(const QString& title, const QString& fromCaption, const QStringList& from,
                  const QString& toCaption, const QStringList& to, bool singleChoice, QWidget* parent);
  ~DialogSelectStr() override;

  // The texts of the left and right lists (sorted) when Apply was pressed;
  // empty otherwise.
  QStringList listFrom;
  QStringList listTo;

 private slots:
  void on_pushButtonApply_clicked();
  void on_pushButtonAdd_clicked();
  void on_pushButtonRemove_clicked();
  void on_pushButtonAddItem_clicked();
  void on_pushButtonRemItem_clicked();
  void itemClickedFrom(QListWidgetItem* item);
  void itemDoubleClickedFrom(QListWidgetItem* item);
  void itemDoubleClickedTo(QListWidgetItem* item);

 private:
  void buildForm();
  void moveRight(QListWidgetItem* item);
  void moveLeft(QListWidgetItem* item);

  bool singleChoice_ = false;
  QListWidget* listWidgetFrom_ = nullptr;
  QListWidget* listWidgetTo_ = nullptr;
  QLabel* labelFrom_ = nullptr;
  QLabel* labelTo_ = nullptr;
  QLineEdit* lineEditAddRemove_ = nullptr;
};
