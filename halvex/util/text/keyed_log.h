// In-memory text logs of one transfer run.
//
// hlvKeyedLog: one whole stream plus one stream per key ("Error", "Hash",
// ...), so that a report can show each topic on its own and count errors.
// hlvKeyedLogBatch: lines one thread gathers for a keyed log, handed over
// under one hold of the log's lock (a loop over many files logs per file).
// hlvLogLines: a vector of "[time] [level] text" lines.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

class hlvKeyedLog;

// Not thread-safe: one per thread. Its lines keep their order.
class hlvKeyedLogBatch {
 public:
  void append(const std::string& key, const std::string& line);
  bool empty() const { return whole_.empty(); }

 private:
  friend class hlvKeyedLog;
  struct keyed {
    std::string key;
    std::string text;
    size_t lines = 0;
  };
  std::string whole_;
  std::vector<keyed> byKey_;  // few keys: a scan beats a map
};

// Its texts are kept as chains of pieces: a batch's text joins a chain as
// it stands, so that a thread handing over thousands of lines holds the
// lock only to link them in, never to copy a text that has grown to
// megabytes (the readers join the pieces).
class hlvKeyedLog {
 public:
  void append(const std::string& key, const std::string& line);
  // Appends the batch's lines in its order and empties it.
  void appendBatch(hlvKeyedLogBatch& batch);
  std::string wholeText() const;
  std::string keyText(const std::string& key) const;
  size_t lineCount(const std::string& key) const;
  // Members = keys, each an array of that key's lines.
  std::string toJson(int indent) const;

 private:
  using pieces = std::vector<std::string>;
  static void addPiece(pieces& chain, std::string text);
  static std::string joined(const pieces& chain);

  mutable std::mutex mutex_;
  pieces whole_;
  std::map<std::string, pieces> byKey_;
  std::map<std::string, size_t> counts_;
};

// Formats one line that starts with the local time "%Y-%m-%d %H:%M:%S" and
// appends it to the whole stream and the key's stream; nothing for a null
// log or an empty key.
void hlvKeyedLogPrintf(hlvKeyedLog* log, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same line, gathered in the batch (nothing for a null batch or an
// empty key); hlvKeyedLogAppendBatch hands the batch to the log.
void hlvKeyedLogBatchPrintf(hlvKeyedLogBatch* batch, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void hlvKeyedLogAppendBatch(hlvKeyedLog* log, hlvKeyedLogBatch* batch);
std::string hlvKeyedLogToJson(const hlvKeyedLog* log, int indent);
size_t hlvKeyedLogLineCount(const hlvKeyedLog* log, const char* key);

enum HLV_LOG_LINE_TYPE { HLV_LOG_LINE_INFO = 0, HLV_LOG_LINE_WARNING = 1, HLV_LOG_LINE_ERROR = 2 };

class hlvLogLines {
 public:
  void add(std::string line);
  std::vector<std::string> lines() const;
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Appends "[time] [Info] text" ("Warning" 1, "Error" 2, "Unknown" for other
// types); the formatted text is cut at 4096 bytes.
void hlvLogLinesPrintf(hlvLogLines* lines, int type, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// All lines joined with line feeds.
std::string hlvLogLinesText(const hlvLogLines* lines);
