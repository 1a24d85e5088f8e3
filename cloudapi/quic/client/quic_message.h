// Wire format of the QUIC messages: every message starts with a 16-byte
// little-endian header; uploads and downloads add their own fixed records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr uint32_t HLV_MSQUIC_MAGIC = 100;
inline constexpr size_t HLV_MSQUIC_HEADER_SIZE = 16;
inline constexpr size_t HLV_MSQUIC_UPLOAD_META_SIZE = 48;
inline constexpr size_t HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE = 32;

struct hlvMsQuicMsgHeader {
  uint32_t magic = HLV_MSQUIC_MAGIC;
  uint32_t code = 0;
  uint32_t length = HLV_MSQUIC_HEADER_SIZE;  // whole message, header included
  uint32_t operation = 0;
};

enum hlvMsQuicOperation : uint32_t {
  HLV_MSQUIC_OP_SERVER_MESSAGE = 0,
  HLV_MSQUIC_OP_BINARY = 1,
  HLV_MSQUIC_OP_POST_JSON = 2,
  HLV_MSQUIC_OP_GET_JSON = 3,
  HLV_MSQUIC_OP_CONNECTION_METADATA = 6,
  HLV_MSQUIC_OP_UPLOAD = 7,
  HLV_MSQUIC_OP_DOWNLOAD = 8,
};

// Message-type numbers the system puts into the header's code; the server
// routes on them, the client never interprets them.
#define TARVELON_QUIC_MSG_TYPE_TABLE(X)          \
  X(CLOUD_CHANGE_JOB_STATE, 255)               \
  X(CLOUD_DOWNLOAD_SLICE, 269)                 \
  X(CLOUD_EXPORT_ARCHIVE_TO_DIR, 359)          \
  X(CLOUD_SMART_SYNC, 459)                     \
  X(CLOUD_ANALYSIS_OPERATION, 582)             \
  X(CLOUD_CAS_UPLOAD_OPERATION, 590)           \
  X(QUIC_OPERATION, 596)                       \
  X(QFA_TRACE_ROUTE, 603)

enum : uint32_t {
#define TARVELON_QUIC_MSG_TYPE_ENUM(name, value) TARVELON_MSG_TYPE_##name = value,
  TARVELON_QUIC_MSG_TYPE_TABLE(TARVELON_QUIC_MSG_TYPE_ENUM)
#undef TARVELON_QUIC_MSG_TYPE_ENUM
};

inline void hlvMsQuicPutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void hlvMsQuicPutU64(uint8_t* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t hlvMsQuicGetU32(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}
inline uint64_t hlvMsQuicGetU64(const uint8_t* in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

void hlvMsQuicHeaderWrite(const hlvMsQuicMsgHeader& header, uint8_t* out);
hlvMsQuicMsgHeader hlvMsQuicHeaderRead(const uint8_t* in);

// The operation-7 record that opens an upload stream (header included).
struct hlvMsQuicUploadMeta {
  uint32_t code = 0;
  uint64_t fileSize = 0;
  uint32_t chunkSize = 0;
  uint64_t offset = 0;
  std::string serverPath;  // UTF-8
};
std::string hlvMsQuicUploadMetaEncode(const hlvMsQuicUploadMeta& meta);
// False when the bytes are not a whole, consistent upload record.
bool hlvMsQuicUploadMetaDecode(std::string_view bytes, hlvMsQuicUploadMeta* meta);

// The operation-8 request of a download (header included).
struct hlvMsQuicDownloadRequest {
  uint32_t code = 0;
  uint64_t offset = 0;
  std::string serverPath;  // UTF-8
};
std::string hlvMsQuicDownloadRequestEncode(const hlvMsQuicDownloadRequest& request);
bool hlvMsQuicDownloadRequestDecode(std::string_view bytes, hlvMsQuicDownloadRequest* request);

// Compact JSON text of the wire: no blanks, keys in ascending byte order,
// UTF-8 kept as it is. Raises the JSON library's error for invalid UTF-8.
std::string hlvMsQuicJsonText(const nlohmann::json& value);
