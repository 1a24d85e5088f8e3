#include "kestrin/pages/ue_scan_document.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

UeScanError errorOf(const json::exception& e) { return {QString::fromUtf8(e.what()), static_cast<uint32_t>(e.id)}; }

QString pathOf(const json& element) { return QString::fromStdString(element.at("path").get<std::string>()); }

// A member that is an array, or null.
const json* arrayMember(const json& root, const char* name) {
  if (!root.is_object()) return nullptr;
  auto found = root.find(name);
  return found != root.end() && found->is_array() ? &*found : nullptr;
}

UeScanSequence sequenceOf(const json& element) {
  UeScanSequence sequence;
  sequence.path = pathOf(element);
  try {
    sequence.startFrame = element.at("start_frame").get<uint32_t>();
    sequence.endFrame = element.at("end_frame").get<uint32_t>();
    sequence.hasFrames = true;
  } catch (const json::exception& e) {
    sequence.framesError = errorOf(e);
  }
  return sequence;
}

}  // namespace

UeScanDocument ueScanDocumentRead(const QByteArray& text) {
  UeScanDocument document;
  if (text.isEmpty()) return document;
  try {
    const json root = json::parse(text.constData(), text.constData() + text.size());
    if (const json* maps = arrayMember(root, "maps"))
      for (const json& element : *maps) document.maps << pathOf(element);
    if (const json* sequences = arrayMember(root, "sequences")) {
      document.sequences.reserve(sequences->size());
      for (const json& element : *sequences) {
        document.sequences.push_back(sequenceOf(element));
        const QString& path = document.sequences.back().path;
        if (!document.sequenceAt.contains(path)) document.sequenceAt.insert(path, document.sequences.size() - 1);
      }
    }
  } catch (const json::exception& e) {
    document.failed = true;
    document.error = errorOf(e);
  }
  return document;
}

const UeScanSequence* ueScanDocumentFind(const UeScanDocument& document, const QString& path) {
  auto found = document.sequenceAt.constFind(path);
  return found == document.sequenceAt.constEnd() ? nullptr : &document.sequences[*found];
}

void ueScanReport(const UeScanError& error) {
  std::printf("UeScanProjectSlot: JSON exception: what: %s Id: %u\n", error.what.toUtf8().constData(), error.id);
  std::fflush(stdout);
}
