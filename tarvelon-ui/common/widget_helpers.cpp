#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/images/bounded_image.h"

#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QVariant>
#include <vector>

namespace {

struct ComboItem {
  QString text;
  QIcon icon;
  QVariant data;
};

}  // namespace

void uiSortComboBox(QComboBox* box, bool /*flag*/) {
  if (!box || box->count() == 0) return;
  QString current = box->currentText();
  std::vector<ComboItem> items;
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) {
    items.push_back({box->itemText(i), box->itemIcon(i), box->itemData(i, Qt::UserRole)});
    texts.append(box->itemText(i));
  }
  texts.sort(Qt::CaseSensitive);
  box->clear();
  for (const QString& text : texts) {
    for (const ComboItem& item : items) {
      if (item.text != text) continue;
      box->addItem(item.icon, item.text, item.data);
      break;
    }
  }
  int found = box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) box->setCurrentIndex(found);
}

void uiSetLabelImage(QLabel* label, const char* data, int size) {
  if (!label) return;
  QImage image = data && size > 0 ? uiDecodeImageBounded(QByteArray::fromRawData(data, size)) : QImage();
  if (image.isNull()) {
    qWarning("ERROR");
    label->setPixmap(QPixmap());
    return;
  }
  label->setPixmap(QPixmap::fromImage(image).scaledToWidth(label->width(), Qt::FastTransformation));
}

void uiOpenPath(const QString& path) {
  QString native = QDir::toNativeSeparators(path);
  qDebug().noquote() << "pathpathpath: " + native;
  if (native.isEmpty() || !QFileInfo::exists(native)) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(native));
}

QFrame* uiHorizontalLine(QWidget* parent, const char* name) {
  auto* line = uiNamedWidget<QFrame>(name, parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}
