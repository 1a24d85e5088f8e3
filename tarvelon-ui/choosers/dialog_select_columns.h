// The column chooser: the user moves columns between an "available" and a
// "displayed" list and applies or cancels. It knows titles and descriptions
// only; the calling model maps the displayed titles back to its columns.
// GUI thread; made on the stack and run with exec().
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;

class DialogSelectColumns : public QDialog {
  Q_OBJECT
 public:
  using Column = QPair<QString, QString>;  // (title, description)

  // `displayed` entries that are not among `available` are shown nowhere.
  DialogSelectColumns(const QList<Column>& available, const QList<Column>& displayed, QWidget* parent);
  ~DialogSelectColumns() override;

  // The texts of the displayed list, in its (alphabetical) order; read after
  // exec() returned 1.
  QStringList DisplayedColumns() const;
  // A title as the lists show it: every line break a blank.
  static QString ColumnTitleText(const QString& title);

 private slots:
  void itemDoubleClickedAvailable(QListWidgetItem* item);
  void itemDoubleClickedDisplay(QListWidgetItem* item);
  void itemClicked(QListWidgetItem* item);
  void on_pushButton_clicked();
  void on_pushButtonAdd_clicked();
  void on_pushButtonRemove_clicked();

 private:
  void buildForm();
  void moveByDoubleClick(QListWidgetItem* item, QListWidget* from, QListWidget* to);
  void moveSelected(QListWidget* from, QListWidget* to);

  QList<Column> available_;
  QList<Column> displayed_;
  QListWidget* listWidgetAvailable_ = nullptr;
  QListWidget* listWidgetDisplayed_ = nullptr;
  QLabel* labelTooltip_ = nullptr;
};
