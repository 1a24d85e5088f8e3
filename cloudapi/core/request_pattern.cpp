#include "cloudapi/core/request_pattern.h"

#include "halvex/container/container_list.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace zqv_request {

Handle::Handle(const char* host, uint32_t port)
    : transfer_(host ? zqvCloudTransferOpen(host, port) : nullptr) {}

Handle::~Handle() { zqvCloudTransferClose(transfer_); }

HLV_SSL* Handle::ssl() const { return transfer_ ? transfer_->ssl : nullptr; }

SessionLock::SessionLock(HLV_SSL* ssl) : ssl_(ssl) { hlvSslLock(ssl_); }
SessionLock::~SessionLock() { hlvSslUnlock(ssl_); }

Record::Record(HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields, const char* file,
               int line)
    : container_(layout()), file_(file), line_(line) {
  if (container_ && !setFields(container_, fields)) {
    hlvContainerFree(container_, file_, line_);
    container_ = nullptr;
  }
}

Record::~Record() {
  if (container_) hlvContainerFree(container_, file_, line_);
}

namespace {

int setField(HLV_CONTAINER* container, const Field& field) {
  struct Setter {
    HLV_CONTAINER* c;
    HLV_CONTAINER_OID oid;
    int operator()(const char* text) const { return hlvContainerSet(c, oid, text ? text : ""); }
    int operator()(uint32_t number) const { return hlvContainerSet(c, oid, number); }
    int operator()(uint64_t number) const { return hlvContainerSetUint64(c, oid, number); }
    int operator()(double number) const { return hlvContainerSetDouble(c, oid, number); }
    int operator()(Bytes bytes) const {
      // No bytes leave the object declared and unset, as the layout made it.
      return bytes.data && bytes.length ? hlvContainerBinarySet(c, oid, bytes.data, bytes.length) : 1;
    }
    int operator()(Table table) const {
      return table.list ? hlvContainerBinaryTableSet(c, oid, table.list) : 1;
    }
  };
  return std::visit(Setter{container, field.oid}, field.value);
}

}  // namespace

int setFields(HLV_CONTAINER* container, std::initializer_list<Field> fields) {
  for (const Field& field : fields)
    if (!setField(container, field)) return 0;
  return 1;
}

ZQV_CLOUD_STATUS exchangeStatus(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request,
                                StatusForm form) {
  if (!ssl || !request) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  switch (form) {
    case StatusForm::kStatus: {
      // The status out is written only when an answer of the type came.
      ZQV_CLOUD_STATUS answer = ZQV_CLOUD_STATUS_NO_CONNECTION;
      zqvCloudSendCon(ssl, type, &answer, nullptr, request);
      return answer;
    }
    case StatusForm::kStatusOrTransport: {
      ZQV_CLOUD_STATUS answer = ZQV_CLOUD_STATUS_NO_CONNECTION;
      return zqvCloudSendCon(ssl, type, &answer, nullptr, request);
    }
    case StatusForm::kTransport:
      return zqvCloudSendCon(ssl, type, nullptr, nullptr, request);
  }
  return ZQV_CLOUD_STATUS_NO_CONNECTION;
}

HLV_CONTAINER* exchangeRecord(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request) {
  if (!request) return zqvCloudSendTypeGetCon(ssl, type);
  return zqvCloudSendConGetCon(ssl, type, nullptr, nullptr, request);
}

HLV_LIST* exchangeList(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request) {
  if (!request) return zqvCloudSendTypeGetList(ssl, type);
  return zqvCloudSendConGetList(ssl, type, request);
}

ZQV_CLOUD_STATUS status(const char* host, uint32_t port, uint32_t type,
                        HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields,
                        StatusForm form, const char* file, int line) {
  Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  Record request(layout, fields, file, line);
  return exchangeStatus(handle.ssl(), type, request.get(), form);
}

HLV_CONTAINER* record(const char* host, uint32_t port, uint32_t type,
                      HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields,
                      const char* file, int line) {
  Handle handle(host, port);
  if (!handle) return nullptr;
  Record request(layout, fields, file, line);
  return request.get() ? exchangeRecord(handle.ssl(), type, request.get()) : nullptr;
}

HLV_LIST* list(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER_BUILDER layout,
               std::initializer_list<Field> fields, const char* file, int line) {
  Handle handle(host, port);
  if (!handle) return nullptr;
  Record request(layout, fields, file, line);
  return request.get() ? exchangeList(handle.ssl(), type, request.get()) : nullptr;
}

void none(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER_BUILDER layout,
          std::initializer_list<Field> fields, const char* file, int line) {
  Handle handle(host, port);
  if (!handle) return;
  Record request(layout, fields, file, line);
  if (request.get()) zqvCloudSendCon(handle.ssl(), type, nullptr, nullptr, request.get());
}

ZQV_CLOUD_STATUS statusOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request,
                          StatusForm form) {
  if (!request) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return exchangeStatus(handle.ssl(), type, request, form);
}

HLV_CONTAINER* recordOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request) {
  Handle handle(host, port);
  return handle ? exchangeRecord(handle.ssl(), type, request) : nullptr;
}

HLV_LIST* listOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request) {
  Handle handle(host, port);
  return handle ? exchangeList(handle.ssl(), type, request) : nullptr;
}

}  // namespace zqv_request
