/*
 * Converts message headers, upload records and download requests to little-endian bytes at fixed
 * offsets and back, and produces the JSON text for the wire. Both encoders start from a zeroed
 * fixed part, write the header and their own fields into it and append the path, so the header's
 * length covers all of it. The decoders check the size before they read, then magic, operation and
 * length, and write to the caller's structure only when all agree. The offsets are literals
 * repeated in encoder and decoder, so a change to one needs the same change in the other.
 */
#include "cloudapi/quic/client/quic_message.h"

#include <cstring>

// The caller provides at least 16 writable bytes.
void hlvMsQuicHeaderWrite(const hlvMsQuicMsgHeader& header, uint8_t* out) {
  hlvMsQuicPutU32(out, header.magic);
  hlvMsQuicPutU32(out + 4, header.code);
  hlvMsQuicPutU32(out + 8, header.length);
  hlvMsQuicPutU32(out + 12, header.operation);
}

// Checks nothing: the caller ensures 16 readable bytes and compares magic and operation itself.
hlvMsQuicMsgHeader hlvMsQuicHeaderRead(const uint8_t* in) {
  hlvMsQuicMsgHeader header;
  header.magic = hlvMsQuicGetU32(in);
  header.code = hlvMsQuicGetU32(in + 4);
  header.length = hlvMsQuicGetU32(in + 8);
  header.operation = hlvMsQuicGetU32(in + 12);
  return header;
}

namespace {

uint8_t* _bytes(std::string& text) { return reinterpret_cast<uint8_t*>(text.data()); }
const uint8_t* _bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

std::string hlvMsQuicUploadMetaEncode(const hlvMsQuicUploadMeta& meta) {
  std::string out(HLV_MSQUIC_UPLOAD_META_SIZE, '\0');
  hlvMsQuicMsgHeader header;
  header.code = meta.code;
  // A path of 10 bytes gives 48 + 10 = 58 here and 10 in the path length field at offset 16.
  header.length = static_cast<uint32_t>(HLV_MSQUIC_UPLOAD_META_SIZE + meta.serverPath.size());
  header.operation = HLV_MSQUIC_OP_UPLOAD;
  uint8_t* p = _bytes(out);
  hlvMsQuicHeaderWrite(header, p);
  hlvMsQuicPutU32(p + 16, static_cast<uint32_t>(meta.serverPath.size()));
  hlvMsQuicPutU32(p + 20, 0);
  hlvMsQuicPutU64(p + 24, meta.fileSize);
  hlvMsQuicPutU32(p + 32, meta.chunkSize);
  // Marks a resumed upload. The decoder does not read this flag and relies on the offset alone.
  hlvMsQuicPutU32(p + 36, meta.offset != 0 ? 1 : 0);
  hlvMsQuicPutU64(p + 40, meta.offset);
  out += meta.serverPath;
  return out;
}

bool hlvMsQuicUploadMetaDecode(std::string_view bytes, hlvMsQuicUploadMeta* meta) {
  if (bytes.size() < HLV_MSQUIC_UPLOAD_META_SIZE) return false;
  const uint8_t* p = _bytes(bytes);
  hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(p);
  uint32_t pathLength = hlvMsQuicGetU32(p + 16);
  // The sum is made in 64 bits so that a huge path length cannot wrap: 4294967280 + 48 would be 32
  // in 32 bits and could match a short header length. Bytes beyond the record are accepted, as it
  // only opens the upload stream.
  if (header.magic != HLV_MSQUIC_MAGIC || header.operation != HLV_MSQUIC_OP_UPLOAD ||
      header.length != HLV_MSQUIC_UPLOAD_META_SIZE + uint64_t{pathLength} ||
      bytes.size() < header.length)
    return false;
  meta->code = header.code;
  meta->fileSize = hlvMsQuicGetU64(p + 24);
  meta->chunkSize = hlvMsQuicGetU32(p + 32);
  meta->offset = hlvMsQuicGetU64(p + 40);
  meta->serverPath.assign(bytes.substr(HLV_MSQUIC_UPLOAD_META_SIZE, pathLength));
  return true;
}

std::string hlvMsQuicDownloadRequestEncode(const hlvMsQuicDownloadRequest& request) {
  std::string out(HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE, '\0');
  hlvMsQuicMsgHeader header;
  header.code = request.code;
  header.length =
      static_cast<uint32_t>(HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE + request.serverPath.size());
  header.operation = HLV_MSQUIC_OP_DOWNLOAD;
  uint8_t* p = _bytes(out);
  hlvMsQuicHeaderWrite(header, p);
  hlvMsQuicPutU32(p + 16, static_cast<uint32_t>(request.serverPath.size()));
  // Set for a resumed download; as with uploads, the decoder goes by the offset.
  hlvMsQuicPutU32(p + 20, request.offset != 0 ? 1 : 0);
  hlvMsQuicPutU64(p + 24, request.offset);
  out += request.serverPath;
  return out;
}

bool hlvMsQuicDownloadRequestDecode(std::string_view bytes, hlvMsQuicDownloadRequest* request) {
  if (bytes.size() < HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE) return false;
  const uint8_t* p = _bytes(bytes);
  hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(p);
  uint32_t pathLength = hlvMsQuicGetU32(p + 16);
  // Unlike an upload record, the request must fill the input exactly, so trailing bytes are
  // refused.
  if (header.magic != HLV_MSQUIC_MAGIC || header.operation != HLV_MSQUIC_OP_DOWNLOAD ||
      header.length != HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE + uint64_t{pathLength} ||
      bytes.size() != header.length)
    return false;
  request->code = header.code;
  request->offset = hlvMsQuicGetU64(p + 24);
  request->serverPath.assign(bytes.substr(HLV_MSQUIC_DOWNLOAD_REQUEST_SIZE, pathLength));
  return true;
}

std::string hlvMsQuicJsonText(const nlohmann::json& value) {
  // nlohmann's object keeps its members in a std::map: ascending byte order.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}
