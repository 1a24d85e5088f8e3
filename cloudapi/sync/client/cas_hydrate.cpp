// The text of a hydrate or ingest request, written straight into a string.
// The bytes are those of the JSON library's compact dump of the same object
// (members in ascending byte order), so the farm sees no difference; only
// the object in between, one allocation per member, is saved.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "cloudapi/sync/client/cas_upload.h"
#include "halvex/util/json/json.h"

namespace {

// A text of printable ASCII without quote or backslash, line feeds aside,
// is written here (a line feed as the library escapes it); anything else
// goes through the JSON library, so escapes and the refusal of text that is
// not UTF-8 stay exactly its own.
bool plainAscii(std::string_view text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c >= 0x7f || c == '"' || c == '\\') return false;
  return true;
}

void appendText(std::string& out, std::string_view text) {
  if (!plainAscii(text)) {
    out += hlvJson(std::string(text)).dump(-1, ' ', false, hlvJson::error_handler_t::strict);
    return;
  }
  out += '"';
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    out.append(text.data() + start, end - start);
    if (end < text.size()) out += "\\n";
    start = end + 1;
  }
  out += '"';
}

// Writes one member after another, separated by commas.
class memberWriter {
 public:
  explicit memberWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~memberWriter() { out_ += '}'; }
  memberWriter(const memberWriter&) = delete;
  memberWriter& operator=(const memberWriter&) = delete;

  void text(const char* key, std::string_view value) {
    name(key);
    appendText(out_, value);
  }
  template <typename Integer>
  void integer(const char* key, Integer value) {
    name(key);
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  // Doubles keep the library's own shortest form ("0.0", exponents).
  void real(const char* key, double value) {
    name(key);
    out_ += hlvJson(value).dump();
  }

 private:
  void name(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace

std::string zqvCloudCasHydrateText(const zqvCloudCasHydrateFields& fields) {
  std::string out;
  out.reserve(320 + fields.path.size() + fields.cid.size() + fields.qid.size() + fields.kxd.size() +
              fields.id.size() + fields.transferId.size());
  {
    memberWriter members(out);
    members.text("ETA", fields.eta);
    members.real("bitRate", fields.bitRate);
    members.text("cid", fields.cid);
    members.integer("direction", fields.direction);
    members.integer("fileSize", fields.fileSize);
    members.text("hash", fields.hash);
    members.text("id", fields.id);
    members.text("kxd", fields.kxd);
    members.integer("numBytesUploaded", fields.numBytesUploaded);
    members.integer("numFilesUploaded", fields.numFilesUploaded);
    members.text("operation", fields.operation);
    members.text("path", fields.path);
    members.integer("pctComplete", fields.pctComplete);
    members.text("qid", fields.qid);
    members.integer("totalBytes", fields.totalBytes);
    members.text("transferId", fields.transferId);
  }
  return out;
}

std::string zqvCloudCasTransferLogText(std::string_view cid, std::string_view qid, std::string_view clientLog) {
  std::string out;
  out.reserve(clientLog.size() + clientLog.size() / 32 + cid.size() + qid.size() + 64);
  {
    memberWriter members(out);
    members.text("cid", cid);
    members.text("clientLog", clientLog);
    members.text("operation", "transferLog");
    members.text("qid", qid);
  }
  return out;
}
