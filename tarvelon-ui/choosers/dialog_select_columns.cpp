/*
 * Builds a dialog with two sorted lists and lets the user move entries between them by button or
 * double click. The constructor creates the widgets, fills the left list with the available
 * columns, moves the displayed ones to the right and only then connects the list signals. From
 * there on the list widgets hold the current choice, while available_ and displayed_ keep the
 * starting data. Apply just closes the dialog as accepted, and the caller then reads the right
 * list's texts.
 */
#include "tarvelon-ui/choosers/dialog_select_columns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvelon-ui/choosers/list_moves.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"

namespace {

const char* kWindowName = "DialogSelectColumns";
constexpr int kMoveButtonMinWidth = 75;

QLabel* addLabel(QWidget* parent, QBoxLayout* layout, const char* name, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  layout->addWidget(label);
  return label;
}

QListWidget* addList(QWidget* parent, QBoxLayout* layout, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // Lets Ctrl and Shift pick several rows, which moveSelected then moves in one go.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list);
  return list;
}

QPushButton* addButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  layout->addWidget(button);
  return button;
}

}  // namespace

DialogSelectColumns::DialogSelectColumns(const QList<Column>& available, const QList<Column>& displayed,
                                         QWidget* parent)
    : QDialog(parent), available_(available), displayed_(displayed) {
  buildForm();
  setWindowFlags(Qt::Tool);
  // Drops the placeholder text, so the label is empty until a column is clicked.
  labelTooltip_->clear();

  for (const Column& column : available_) {
    auto* item = new QListWidgetItem(ColumnTitleText(column.first), listWidgetAvailable_);
    item->setToolTip(column.second);
  }
  for (const Column& column : displayed_) {
    // The rows were made with the same conversion, so the title "CPU\nload" finds the row "CPU
    // load".
    const QString text = ColumnTitleText(column.first);
    // takeItem gives up the available list's ownership and addItem hands the same item to the
    // other list, so its tooltip goes along; a title not found is skipped.
    if (QListWidgetItem* item = uiFindListItem(listWidgetAvailable_, text))
      listWidgetDisplayed_->addItem(listWidgetAvailable_->takeItem(listWidgetAvailable_->row(item)));
  }
  uiSortLists(listWidgetAvailable_, listWidgetDisplayed_);

  connect(listWidgetAvailable_, &QListWidget::itemClicked, this, &DialogSelectColumns::itemClicked);
  connect(listWidgetDisplayed_, &QListWidget::itemClicked, this, &DialogSelectColumns::itemClicked);
  connect(listWidgetAvailable_, &QListWidget::itemDoubleClicked, this,
          &DialogSelectColumns::itemDoubleClickedAvailable);
  connect(listWidgetDisplayed_, &QListWidget::itemDoubleClicked, this,
          &DialogSelectColumns::itemDoubleClickedDisplay);
  // Links on_pushButton_clicked and the Add and Remove slots to the children with those object
  // names, so it must follow buildForm, and renaming a button there cuts its link without a build
  // error. Cancel is connected by hand.
  QMetaObject::connectSlotsByName(this);
  // Comes after buildForm's resize, which would otherwise undo a restored size.
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
}

// The widget is still whole while this body runs, so its geometry can be read here, however the
// dialog was closed.
DialogSelectColumns::~DialogSelectColumns() { uiSaveWindowGeometry(kWindowName, this); }

void DialogSelectColumns::buildForm() {
  setObjectName("DialogSelectColumns");
  setWindowTitle("Select columns");
  resize(583, 288);
  setSizeGripEnabled(true);
  // Being given the dialog, this becomes its layout; the nested ones get their owner through
  // addLayout.
  auto* form = new QVBoxLayout(this);

  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  addLabel(this, left, "label", "Available columns   ");
  listWidgetAvailable_ = addList(this, left, "listWidgetAvailable");
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  addButton(this, middle, "pushButtonAdd", ">>")->setMinimumWidth(kMoveButtonMinWidth);
  addButton(this, middle, "pushButtonRemove", "<<")->setMinimumWidth(kMoveButtonMinWidth);
  middle->addStretch();
  auto* right = new QVBoxLayout;
  addLabel(this, right, "label_2", "Displayed columns   ");
  listWidgetDisplayed_ = addList(this, right, "listWidgetDisplayed");
  lists->addLayout(left);
  lists->addLayout(middle);
  lists->addLayout(right);
  form->addLayout(lists);

  labelTooltip_ = addLabel(this, form, "labelTooltip", "Tool tip description");

  auto* buttons = new QHBoxLayout;
  addButton(this, buttons, "pushButton", "Apply");
  buttons->addStretch();
  connect(addButton(this, buttons, "pushButton_2", "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
  form->addLayout(buttons);
}

QString DialogSelectColumns::ColumnTitleText(const QString& title) {
  QString text = title;
  // Titles that differ only in a line break against a blank come out the same.
  return text.replace('\n', ' ');
}

QStringList DialogSelectColumns::DisplayedColumns() const { return uiListTexts(listWidgetDisplayed_); }

void DialogSelectColumns::moveByDoubleClick(QListWidgetItem* item, QListWidget* from, QListWidget* to) {
  if (!item) return;
  const QString text = item->text();
  uiCopyListItem(item, to);
  // Of equal titles the first goes, whichever was clicked.
  uiRemoveListItem(from, text);
  uiSortLists(listWidgetAvailable_, listWidgetDisplayed_);
}

void DialogSelectColumns::moveSelected(QListWidget* from, QListWidget* to) {
  const QList<QListWidgetItem*> selected = from->selectedItems();
  for (const QListWidgetItem* item : selected) uiCopyListItem(item, to);
  // Deleting an item also removes it from its list widget, so no takeItem is needed; the copies
  // must be made before this.
  qDeleteAll(selected);
  uiSortLists(listWidgetAvailable_, listWidgetDisplayed_);
}

void DialogSelectColumns::itemDoubleClickedAvailable(QListWidgetItem* item) {
  moveByDoubleClick(item, listWidgetAvailable_, listWidgetDisplayed_);
}

void DialogSelectColumns::itemDoubleClickedDisplay(QListWidgetItem* item) {
  moveByDoubleClick(item, listWidgetDisplayed_, listWidgetAvailable_);
}

void DialogSelectColumns::itemClicked(QListWidgetItem* item) {
  if (item) labelTooltip_->setText(item->toolTip());
}

// Makes exec() return 1, while Cancel's reject makes it return 0.
void DialogSelectColumns::on_pushButton_clicked() { done(QDialog::Accepted); }

void DialogSelectColumns::on_pushButtonAdd_clicked() { moveSelected(listWidgetAvailable_, listWidgetDisplayed_); }

void DialogSelectColumns::on_pushButtonRemove_clicked() {
  moveSelected(listWidgetDisplayed_, listWidgetAvailable_);
}
