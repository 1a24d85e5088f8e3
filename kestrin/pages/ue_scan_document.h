// The Unreal project scan's document ("ue_scan.json", written by the scan
// script that the editor runs), read once per scan or job record:
//   {"maps": [{"path": ...}, ...],
//    "sequences": [{"path": ..., "start_frame": n, "end_frame": n}, ...]}
// A member that is absent or not an array is skipped; other members are
// ignored. A text that is not JSON, a map or sequence that is not an object
// or has no text "path" ends the reading: what was read before stays.
// Threads: no state; any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What the JSON library said of a fault (its text and number).
struct UeScanError {
  QString what;
  uint32_t id = 0;
};

struct UeScanSequence {
  QString path;
  // The frame range, or why the sequence has none (a missing or
  // non-numeric start_frame or end_frame).
  bool hasFrames = false;
  uint32_t startFrame = 0, endFrame = 0;
  UeScanError framesError;
};

struct UeScanDocument {
  QStringList maps;
  std::vector<UeScanSequence> sequences;
  QHash<QString, size_t> sequenceAt;  // path -> its first sequence
  bool failed = false;  // the reading ended early
  UeScanError error;
};

// The document of the text; an empty text gives an empty document.
UeScanDocument ueScanDocumentRead(const QByteArray& text);
// The first sequence of that path, or null.
const UeScanSequence* ueScanDocumentFind(const UeScanDocument& document, const QString& path);
// "UeScanProjectSlot: JSON exception: what: <text> Id: <number>" on the
// standard output, as every reader of the document reports a fault.
void ueScanReport(const UeScanError& error);
