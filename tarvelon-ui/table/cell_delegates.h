// The item delegates of the container table's widget columns, and the
// painted progress cell.
//
// A widget column gets one delegate, which makes the persistent editor of
// each of its cells when the model opens it (CTableViewModel::
// UpdateViewWidgetSlot). The delegates never talk to the owner: they report
// to the model, which names the row container and column key in its own
// signals.
//
// Threads: GUI thread only. Ownership: the delegates and their editors
// belong to the view. Every editor announced by `created` gets two dynamic
// properties from the model: "conObject" (the row container's address as a
// 64-bit unsigned integer) and "column" (the view column). The delegates'
// slots read them back; the model checks that the container is still a row
// before it passes a use on.
#pragma once

#include <QItemDelegate>
#include <QString>

#include "tarvelon-ui/table/view_column.h"

class QAbstractItemView;

class BaseDelegate : public QItemDelegate {
  Q_OBJECT
 public:
  BaseDelegate(const QString& styleSheet, const QString& toolTip, QObject* parent);

  // The editor covers the cell; one outside the viewport is hidden.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 signals:
  // Row and column of the view index.
  void created(QWidget* editor, int row, int column);
  void setData(QWidget* editor, int row, int column);

 protected:
  // Gives the editor the delegate's style sheet and tool tip.
  void dress(QWidget* editor) const;
  void announceCreated(QWidget* editor, const QModelIndex& index) const;
  void announceSetData(QWidget* editor, const QModelIndex& index) const;
  // The row container and view column the model gave the editor.
  static HLV_CONTAINER* cellContainer(const QWidget* editor);
  static int cellColumn(const QWidget* editor);

  QString styleSheet_;
  QString toolTip_;
};

// Editors out of sight wait in a hidden child of the viewport (made on first
// use), so the viewport's paints, scrolls and focus chain walk only the
// editors in view; the model moves an editor into the viewport as its cell
// comes into view and back out as it leaves. Delegates make their editors
// here, not in the viewport they are given.
QWidget* uiEditorParking(QWidget* viewport);

class ComboBoxDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  // Selects the item of the cell's display text when the box has one, then
  // emits setData in every case.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;

 signals:
  void currentIndexChanged(QWidget* editor, HLV_CONTAINER* row, int column);

 public slots:
  void currentIndexChanged(int index);
};

class ProgressBarDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

class CheckBoxDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 signals:
  void clicked(QWidget* editor, HLV_CONTAINER* row, int column);

 public slots:
  void clicked(bool checked);
};

// Its `created` reaches nobody: spin box cells are not announced.
class SpinBoxDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};

class PushButtonDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 signals:
  void pushButtonReleased(QWidget* editor, HLV_CONTAINER* row, int column);

 public slots:
  void pushButtonSlot();
};

// A horizontal slider of 0 to 100 starting at 33, not announced.
class SliderDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  // The cell's edit value when it has one; without one the slider stays
  // where it is (the standard behaviour would reset it to 0).
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  static const char* const kStyleSheet;
};

// A centred label showing the cell's display text, not announced.
class LabelDelegate : public BaseDelegate {
  Q_OBJECT
 public:
  using BaseDelegate::BaseDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

// The painted progress cell: a gradient bar (roles 258 to 259) as wide as
// the percentage of role 257 (at most 100; none below 0) behind the display
// text, centred; a selected cell shows the selection colour and no bar.
class xProgressBarDelegate : public QItemDelegate {
  Q_OBJECT
 public:
  using QItemDelegate::QItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Invalid: the view sizes the cell as it would without the delegate.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
