#include "tarvelon-ui/common/icons.h"

#include <QPixmap>
#include <utility>
#include <vector>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/names/app_types.h"

namespace {

struct IconRow {
  uint32_t code;
  const char* path;
};

constexpr const char* kUnknownApplicationIcon = ":/icons/question.png";

// By application id (the ids of the application table).
constexpr IconRow kApplicationIcons[] = {
    {0, ":/images/zqv_splash.png"},
    {1, ":/icons/maya_icon.png"},
    {2, ":/icons/blender.png"},
    {3, ":/icons/3dsmax_icon"},
    {4, ":/icons/mray.bmp"},
    {5, ":/icons/realflow.png"},
    {6, ":/icons/elecard.bmp"},
    {7, ":/icons/handbrake.png"},
    {8, ":/icons/Adobe After Effects.png"},
    {9, ":/images/zqv_splash.png"},
    {10, ":/icons/renderman.bmp"},
    {11, ":/icons/lightwave.png"},
    {12, ":/icons/fprime.bmp"},
    {13, ":/icons/rendition.bmp"},
    {14, ":/icons/tg4.jpg"},
    {15, ":/icons/fusion5.bmp"},
    {16, ":/icons/maxwell.png"},
    {17, ":/icons/c4d.png"},
    {18, ":/icons/v-ray.jpg"},
    {19, ":/icons/messiah.bmp"},
    {20, ":/icons/vue.png"},
    {21, ":/icons/xsi_icon.png"},
    {22, ":/icons/modo-icon.png"},
    {23, ":/icons/nuke.png"},
    {24, ":/icons/realflow.png"},
    {25, ":/icons/air.bmp"},
    {26, ":/icons/ffmpeg.bmp"},
    {27, ":/icons/djv.bmp"},
    {28, ":/icons/lightwave.png"},
    {29, ":/icons/red_cinema.png"},
    {30, ":/icons/arnold.png"},
    {31, ":/icons/synchro-logo.png"},
    {32, ":/icons/redshift-logo.png"},
    {33, ":/icons/houdini_icon.png"},
    {34, ":/icons/keyshot_logo.png"},
    {35, ":/icons/daz3d_icon.png"},
    {36, ":/icons/otoy-logo.png"},
    {37, ":/icons/otoy-logo.png"},
    {38, ":/icons/c4d.png"},
    {39, ":/icons/unreal.png"},
};

constexpr IconRow kPeerTypeIcons[] = {
    {1, ":/icons/peer-icon.png"},
    {2, ":/icons/master.png"},
    {3, ":/icons/slave.png"},
    {4, ":/icons/client.png"},
};

constexpr IconRow kCloudVendorIcons[] = {
    {1, ":/icons/azure_128x128.png"},
    {2, ":/icons/aws_128x128.png"},
    {3, ":/icons/google_128x128.png"},
};

struct OsIconRow {
  const char* name;
  const char* path;
};

constexpr OsIconRow kOsIcons[] = {
    {"Windows", ":/icons/windows-icon2.png"},
    {"Linux", ":/icons/linux-icon.png"},
    {"Mac OS", ":/icons/apple-icon.png"},
};

template <size_t N>
const char* findPath(const IconRow (&rows)[N], uint32_t code) {
  for (const IconRow& row : rows)
    if (row.code == code) return row.path;
  return nullptr;
}

QIcon iconAt(const char* path) { return path ? QIcon(QString::fromUtf8(path)) : QIcon(); }

// A process-wide list of (key, icon) pairs; looked up linearly, appended to
// on first use of a key.
class IconCache {
 public:
  template <typename MakeIcon>
  QIcon get(uint32_t key, MakeIcon makeIcon) {
    for (const auto& [held, icon] : entries_)
      if (held == key) return icon;
    QIcon icon = sixteen(makeIcon());
    entries_.emplace_back(key, icon);
    return icon;
  }

 private:
  static QIcon sixteen(const QIcon& icon) {
    QPixmap pixmap = icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
  }

  std::vector<std::pair<uint32_t, QIcon>> entries_;
};

IconCache& applicationIcons() {
  static IconCache cache;
  return cache;
}

IconCache& nodeTypeIcons() {
  static IconCache cache;
  return cache;
}

IconCache& osIcons() {
  static IconCache cache;
  return cache;
}

}  // namespace

QString uiApplicationIconPath(uint32_t applicationId) {
  const char* path = findPath(kApplicationIcons, applicationId);
  return QString::fromUtf8(path ? path : kUnknownApplicationIcon);
}

QIcon uiApplicationIcon(uint32_t applicationId) {
  return applicationIcons().get(applicationId,
                                [&] { return QIcon(uiApplicationIconPath(applicationId)); });
}

uint32_t uiApplicationId(const QString& displayName) {
  return appTypeFromDisplayName(displayName.toUtf8().constData());
}

QString uiApplicationName(uint32_t applicationId) {
  return QString::fromUtf8(appTypeDisplayName(applicationId));
}

QIcon uiPeerTypeIcon(uint32_t peerType) { return iconAt(findPath(kPeerTypeIcons, peerType)); }

QIcon uiNodeTypeIcon(HLV_CONTAINER* node) {
  uint32_t peerType = hlvContainerInternalGetUint(node, RENDER_NODE_TYPE);
  return nodeTypeIcons().get(peerType, [&] { return uiPeerTypeIcon(peerType); });
}

QIcon uiCloudVendorIcon(uint32_t vendor) { return iconAt(findPath(kCloudVendorIcons, vendor)); }

QIcon uiOsIcon(HLV_CONTAINER* node) {
  uint32_t osCode = hlvContainerInternalGetUint(node, RENDER_NODE_OS_CODE);
  return osIcons().get(osCode, [&] {
    QString name = QString::fromUtf8(hlvContainerInternalGetStr(node, RENDER_NODE_OS_NAME));
    for (const OsIconRow& row : kOsIcons)
      if (name.compare(QString::fromUtf8(row.name), Qt::CaseInsensitive) == 0) return iconAt(row.path);
    return QIcon();
  });
}
