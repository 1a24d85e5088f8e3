#include "kestrin/shell/sign_in/sign_in_threads.h"

#include "cloudapi/core/sign_in.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

struct ConnectResult {
  HLV_CONTAINER* answer = nullptr;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  uint32_t detail = 0;
  HLV_SSL* session = nullptr;
};

// The login record is the thread's until the signal is out; the
// plain password it holds goes with it.
ConnectResult connectOnce(HLV_CONTAINER*& login) {
  ConnectResult result;
  result.answer = zqvCloudConnect(login, &result.status, &result.detail, &result.session);
  return result;
}

void freeLogin(HLV_CONTAINER*& login) {
  hlvContainerFree(login);
  login = nullptr;
}

}  // namespace

void ConnectionThread::run() {
  ConnectResult result = connectOnce(login);
  emit ConnectionSignal(result.answer, result.status, result.detail, result.session);
  freeLogin(login);
}

void AutoConnectThread::run() {
  ConnectResult result = connectOnce(login);
  emit AutoConnectSignal(result.answer, result.status, result.detail, result.session);
  freeLogin(login);
}

void GetDemoAccountThread::run() {
  const QByteArray hostBytes = host.toUtf8();
  CLOUD_TRANSFER* transfer =
      zqvCloudTransferOpen(hostBytes.constData(), hlvSettingPort(HLV_SETTING_SHELL_LOGIN_PORT));
  if (!transfer) return;
  if (HLV_CONTAINER* request = tarvelonContainerConnection()) {
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
    HLV_CONTAINER* answer =
        zqvCloudSendConGetCon(transfer->ssl, TARVELON_MSG_TYPE_DEMO_ACCOUNT_GET, &status, nullptr, request);
    emit GetDemoAccountSignal(answer);
    hlvContainerFree(request);
  }
  zqvCloudTransferClose(transfer);
}
