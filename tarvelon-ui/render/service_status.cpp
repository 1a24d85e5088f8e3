#include "tarvelon-ui/render/service_status.h"

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/store.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/status.h"

namespace {

QString statusText(uint32_t status, int reason, const QString& serverVersion) {
  switch (status) {
    case ZQV_CLOUD_STATUS_TRANSFER_ABORT:
      return QString();
    case ZQV_CLOUD_STATUS_FARM_OFFLINE:
      return uiFormat("%s (code:%u): Render farm service is currently offline.\n\nReason: %s\n",
                      zqvCloudStatusName(status), status,
                      renderFarmStateName(static_cast<RENDER_FARM_STATE>(reason)));
    case ZQV_CLOUD_STATUS_SOFTWARE_MISMATCH:
    case ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION:
      return uiFormat(
          "%s (code:%u): Vantrel version mismatch.\n\nYour version: %s\nRender farm service version: "
          "%s\n\nPlease download correct version from your render farm service provider.\n",
          zqvCloudStatusName(status), status, zqvCloudClientVersion(),
          serverVersion.toUtf8().constData());
    default: {
      CStore store;
      return QString::fromUtf8(zqvCloudStatusText(status, &store));
    }
  }
}

}  // namespace

void uiShowServiceStatus(const QString& title, uint32_t status, int reason,
                         const QString& serverVersion, QWidget* parent) {
  if (status == ZQV_CLOUD_STATUS_TRANSFER_ABORT) return;
  uiMessageBox(QMessageBox::Information, parent, title,
               statusText(status, reason, serverVersion), QMessageBox::Ok);
}
