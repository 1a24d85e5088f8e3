/*
 * Offers a list of reasons and a text field that shows only while the entry for an own reason is
 * selected. currentIndexChanged follows the selection and keeps reason_ in step with it; the
 * Continue button settles the final text, checks its length and accepts.
 */
#include "kestrin/jobs/dialog_job_cancel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

// The first entry lets the user write the reason.
const char* const kOwnReason = "<user speoific reason>";
// Entries are recognised by their text, not their position, and a listed text is itself the reason
// handed to the opener.
const char* const kReasons[] = {
    kOwnReason,
    "Just doing test renders.",
    "I don't know why my jobs keep failing.",
    "Missing Appliation Plugin.",
    "Missing textures.",
    "Shortning render times.",
    "My jobs keep failing. Please help!!",
};
// The limit itself is excluded: 2999 characters pass, 3000 do not. QString counts UTF-16 units, so
// a character outside the basic plane counts as two.
constexpr int kReasonLimit = 3000;

}  // namespace

DialogJobCancel::DialogJobCancel(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogJobCancel");
  setWindowFlags(Qt::Tool);
  setWindowTitle("Remove jobs from render queue");
  resize(629, 297);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(uiNamedWidget<QLabel>("label", "Cancel selected jobs? Reason:", this));
  comboBoxReason = uiNamedWidget<QComboBox>("comboBoxReason", this);
  comboBoxReason->setMinimumWidth(300);
  top->addWidget(comboBoxReason, 1);
  layout->addLayout(top);
  plainTextEdit = uiNamedWidget<QPlainTextEdit>("plainTextEdit", this);
  layout->addWidget(plainTextEdit, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButton", "Continue", this));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Binds on_pushButton_clicked to the button by its object name, so renaming either breaks
  // Continue. It must run after the buttons exist. "pushButton_2" has no such slot and is
  // connected by hand above.
  QMetaObject::connectSlotsByName(this);

  for (const char* reason : kReasons) comboBoxReason->addItem(QString::fromUtf8(reason));
  comboBoxReason->setCurrentIndex(0);
  // Called directly because the signal is connected only after the box has been filled; this
  // brings field and reason_ in line with the first entry.
  currentIndexChanged(0);
  connect(comboBoxReason, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobCancel::currentIndexChanged);
}

// Clears the field on every change, so a text the user has typed is lost on switching to another
// entry. For an own reason, reason_ holds just the entry's label until Continue reads the field.
void DialogJobCancel::currentIndexChanged(int) {
  reason_ = comboBoxReason->currentText();
  plainTextEdit->clear();
  const bool own = reason_ == kOwnReason;
  if (!own) plainTextEdit->setPlainText(reason_);
  plainTextEdit->setVisible(own);
  adjustSize();
}

void DialogJobCancel::on_pushButton_clicked() {
  const QString selected = comboBoxReason->currentText();
  reason_ = selected == kOwnReason ? plainTextEdit->toPlainText() : selected;
  if (reason_.size() < kReasonLimit) {
    accept();
    return;
  }
  // The dialog stays open with the text untouched, so the user can shorten it.
  uiMessageBox(QMessageBox::Information, this, windowTitle(), "Too may characters.", QMessageBox::Ok);
}
