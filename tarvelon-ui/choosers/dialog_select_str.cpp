#include "tarvelon-ui/choosers/dialog_select_str.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "tarvelon-ui/choosers/list_moves.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"

namespace {

const char* kWindowName = "DialogSelectStr";

struct Place {
  int x, y, width, height;
};

template <typename Widget>
Widget* place(Widget* widget, const char* name, Place at) {
  widget->setObjectName(name);
  widget->setGeometry(at.x, at.y, at.width, at.height);
  return widget;
}

QPushButton* iconButton(QWidget* parent, const char* name, const char* icon, Place at) {
  auto* button = place(new QPushButton(parent), name, at);
  button->setIcon(QIcon(icon));
  return button;
}

QLabel* caption(QWidget* parent, const char* name, const char* text, Place at) {
  auto* label = place(new QLabel(text, parent), name, at);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

DialogSelectStr::DialogSelectStr(const QString& title, const QString& fromCaption, const QStringList& from,
                                 const QString& toCaption, const QStringList& to, bool singleChoice,
                                 QWidget* parent)
    : QDialog(parent), singleChoice_(singleChoice) {
  buildForm();
  setWindowFlags(Qt::Tool);
  setWindowTitle(title);
  labelFrom_->setText(fromCaption);
  labelTo_->setText(toCaption);
  listWidgetFrom_->addItems(from);
  listWidgetTo_->addItems(to);
  for (const QString& text : to) uiRemoveListItem(listWidgetFrom_, text);
  uiSortLists(listWidgetFrom_, listWidgetTo_);

  connect(listWidgetFrom_, &QListWidget::itemClicked, this, &DialogSelectStr::itemClickedFrom);
  connect(listWidgetFrom_, &QListWidget::itemDoubleClicked, this, &DialogSelectStr::itemDoubleClickedFrom);
  connect(listWidgetTo_, &QListWidget::itemDoubleClicked, this, &DialogSelectStr::itemDoubleClickedTo);
  QMetaObject::connectSlotsByName(this);
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
}

DialogSelectStr::~DialogSelectStr() { uiSaveWindowGeometry(kWindowName, this); }

void DialogSelectStr::buildForm() {
  setObjectName("DialogSelectStr");
  setWindowTitle("Dialog");
  setFixedSize(510, 320);
  listWidgetFrom_ = place(new QListWidget(this), "listWidgetFrom", {20, 31, 191, 201});
  listWidgetTo_ = place(new QListWidget(this), "listWidgetTo", {300, 31, 191, 201});
  labelFrom_ = caption(this, "labelFrom", "List1:", {20, 10, 191, 16});
  labelTo_ = caption(this, "labelTo", "List2:", {300, 9, 191, 20});
  iconButton(this, "pushButtonAdd", ":/icons/arrow-right.png", {230, 90, 51, 21});
  iconButton(this, "pushButtonRemove", ":/icons/arrow-left.png", {230, 140, 51, 21});
  // Wide enough for the caption in the fonts of this platform, clear of the
  // edit line.
  place(new QLabel("Modify: ", this), "labelFrom_2", {20, 242, 58, 17});
  lineEditAddRemove_ = place(new QLineEdit(this), "lineEditAddRemove", {80, 240, 341, 21});
  iconButton(this, "pushButtonAddItem", ":/ksn/Images/KSN_ICON_ADD.png", {430, 240, 31, 21});
  iconButton(this, "pushButtonRemItem", ":/ksn/Images/KSN_ICON_REMOVE.png", {460, 240, 31, 21});
  auto* line = place(new QFrame(this), "line", {20, 260, 471, 16});
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  place(new QPushButton("Apply", this), "pushButtonApply", {20, 280, 80, 21});
  auto* close = place(new QPushButton("Close", this), "pushButton_4", {390, 280, 80, 21});
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogSelectStr::moveRight(QListWidgetItem* item) {
  if (!item || (singleChoice_ && listWidgetTo_->count() > 0)) return;
  listWidgetTo_->addItem(item->text());
  delete item;
  uiSortLists(listWidgetFrom_, listWidgetTo_);
}

void DialogSelectStr::moveLeft(QListWidgetItem* item) {
  if (!item) return;
  listWidgetFrom_->addItem(item->text());
  delete item;
  uiSortLists(listWidgetFrom_, listWidgetTo_);
}

void DialogSelectStr::on_pushButtonApply_clicked() {
  listFrom = uiListTexts(listWidgetFrom_);
  listTo = uiListTexts(listWidgetTo_);
  done(QDialog::Accepted);
}

void DialogSelectStr::on_pushButtonAdd_clicked() { moveRight(listWidgetFrom_->currentItem()); }

void DialogSelectStr::on_pushButtonRemove_clicked() { moveLeft(listWidgetTo_->currentItem()); }

void DialogSelectStr::on_pushButtonAddItem_clicked() {
  const QString text = lineEditAddRemove_->text();
  if (uiFindListItem(listWidgetFrom_, text)) return;
  listWidgetFrom_->addItem(text);
  listWidgetFrom_->sortItems(Qt::AscendingOrder);
}

void DialogSelectStr::on_pushButtonRemItem_clicked() {
  uiRemoveListItem(listWidgetFrom_, lineEditAddRemove_->text());
}

void DialogSelectStr::itemClickedFrom(QListWidgetItem* item) {
  if (item) lineEditAddRemove_->setText(item->text());
}

void DialogSelectStr::itemDoubleClickedFrom(QListWidgetItem* item) { moveRight(item); }

void DialogSelectStr::itemDoubleClickedTo(QListWidgetItem* item) { moveLeft(item); }
