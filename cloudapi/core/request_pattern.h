// The one pattern of the request functions (requests.h): a checked
// connection handle for one exchange, a request record built from a layout
// and a list of object values, and the result forms. Internal to the cloud
// API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <variant>

#include "halvex/container/container.h"
#include "tarvelon/protocol/status.h"

struct CLOUD_TRANSFER;
struct HLV_LIST;
struct HLV_SSL;

namespace zqv_request {

// A binary object: raw bytes, or a container list stored as a binary table.
struct Bytes {
  const void* data;
  size_t length;
};
struct Table {
  HLV_LIST* list;
};
using Value = std::variant<const char*, uint32_t, uint64_t, double, Bytes, Table>;
struct Field {
  HLV_CONTAINER_OID oid;
  Value value;
};

// A connection handle for one exchange, closed when it goes out of scope.
// Opens nothing for a null host.
class Handle {
 public:
  Handle(const char* host, uint32_t port);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit operator bool() const { return transfer_ != nullptr; }
  HLV_SSL* ssl() const;

 private:
  CLOUD_TRANSFER* transfer_;
};

// Holds a connection's request lock for a whole exchange of several
// messages (the lock is recursive: the exchanges inside take it again).
class SessionLock {
 public:
  explicit SessionLock(HLV_SSL* ssl);
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

 private:
  HLV_SSL* ssl_;
};

// A request record from a layout with the fields set, released (tracked,
// with the caller's file and line) when it goes out of scope.
class Record {
 public:
  Record(HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields,
         const char* file = __builtin_FILE(), int line = __builtin_LINE());
  ~Record();
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  HLV_CONTAINER* get() const { return container_; }

 private:
  HLV_CONTAINER* container_;
  const char* file_;
  int line_;
};

// Sets each field in the container; 1 when every one was stored.
int setFields(HLV_CONTAINER* container, std::initializer_list<Field> fields);

enum class StatusForm { kStatus, kStatusOrTransport, kTransport };

// One exchange on an open connection in a result form (requests.h). A null
// request sends a message without payload (record and list forms only).
ZQV_CLOUD_STATUS exchangeStatus(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request,
                                StatusForm form);
HLV_CONTAINER* exchangeRecord(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request);
HLV_LIST* exchangeList(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* request);

// The whole pattern with a fresh handle and a record built from the layout.
ZQV_CLOUD_STATUS status(const char* host, uint32_t port, uint32_t type,
                        HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields,
                        StatusForm form = StatusForm::kStatus, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());
HLV_CONTAINER* record(const char* host, uint32_t port, uint32_t type,
                      HLV_CONTAINER_BUILDER layout, std::initializer_list<Field> fields,
                      const char* file = __builtin_FILE(), int line = __builtin_LINE());
HLV_LIST* list(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER_BUILDER layout,
               std::initializer_list<Field> fields, const char* file = __builtin_FILE(),
               int line = __builtin_LINE());
void none(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER_BUILDER layout,
          std::initializer_list<Field> fields, const char* file = __builtin_FILE(),
          int line = __builtin_LINE());

// The same with a request the caller built (sent unchanged, not freed), or
// none (null: a message without payload, record and list forms only).
ZQV_CLOUD_STATUS statusOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request,
                          StatusForm form = StatusForm::kStatus);
HLV_CONTAINER* recordOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request);
HLV_LIST* listOf(const char* host, uint32_t port, uint32_t type, HLV_CONTAINER* request);

}  // namespace zqv_request
