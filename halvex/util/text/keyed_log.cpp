#include "halvex/util/text/keyed_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace {

constexpr size_t kMaxLineText = 4096;

// The local time text of this second. Each thread keeps the last one it
// made: localtime_r takes the C library's time-zone lock, which threads
// logging a line per file would otherwise queue on.
const std::string& localTimeText() {
  thread_local std::time_t second = -1;
  thread_local std::string text;
  std::time_t now = std::time(nullptr);
  if (now != second) {
    std::tm local{};
    localtime_r(&now, &local);
    char made[32];
    std::strftime(made, sizeof made, "%Y-%m-%d %H:%M:%S", &local);
    text = made;
    second = now;
  }
  return text;
}

// Most lines fit the first try; only longer ones are formatted twice.
std::string formatted(const char* format, va_list args) {
  char shortText[512];
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(shortText, sizeof shortText, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  if (static_cast<size_t>(length) < sizeof shortText) return std::string(shortText, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One keyed-log line: the local time, a blank, the text, a line feed.
std::string keyedLine(const char* format, va_list args) {
  std::string text = formatted(format, args);
  const std::string& time = localTimeText();
  std::string line;
  line.reserve(time.size() + 2 + text.size());
  line.append(time).append(1, ' ').append(text);
  if (line.back() != '\n') line.push_back('\n');
  return line;
}

}  // namespace

void hlvKeyedLogBatch::append(const std::string& key, const std::string& line) {
  whole_ += line;
  auto it = std::find_if(byKey_.begin(), byKey_.end(), [&key](const keyed& k) { return k.key == key; });
  if (it == byKey_.end()) it = byKey_.insert(byKey_.end(), keyed{key, {}, 0});
  it->text += line;
  ++it->lines;
}

// Short texts are added to the last piece while it is small, so that
// single lines do not make a piece each.
void hlvKeyedLog::addPiece(pieces& chain, std::string text) {
  constexpr size_t kSmallPiece = 64 * 1024;
  if (text.empty()) return;
  if (!chain.empty() && chain.back().size() + text.size() <= kSmallPiece)
    chain.back() += text;
  else
    chain.push_back(std::move(text));
}

std::string hlvKeyedLog::joined(const pieces& chain) {
  size_t size = 0;
  for (const std::string& piece : chain) size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string& piece : chain) text += piece;
  return text;
}

void hlvKeyedLog::append(const std::string& key, const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  addPiece(whole_, line);
  addPiece(byKey_[key], line);
  ++counts_[key];
}

void hlvKeyedLog::appendBatch(hlvKeyedLogBatch& batch) {
  if (batch.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    addPiece(whole_, std::move(batch.whole_));
    for (auto& keyed : batch.byKey_) {
      addPiece(byKey_[keyed.key], std::move(keyed.text));
      counts_[keyed.key] += keyed.lines;
    }
  }
  batch.whole_.clear();
  batch.byKey_.clear();
}

std::string hlvKeyedLog::wholeText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return joined(whole_);
}

std::string hlvKeyedLog::keyText(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byKey_.find(key);
  return it == byKey_.end() ? std::string() : joined(it->second);
}

size_t hlvKeyedLog::lineCount(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(key);
  return it == counts_.end() ? 0 : it->second;
}

std::string hlvKeyedLog::toJson(int indent) const {
  nlohmann::json out = nlohmann::json::object();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, chain] : byKey_) out[key] = splitLines(joined(chain));
  }
  // Paths in the lines may hold bytes that are not UTF-8; a report must
  // still come out.
  return out.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

void hlvKeyedLogPrintf(hlvKeyedLog* log, const char* key, const char* format, ...) {
  if (!log || !key || !*key || !format) return;
  va_list args;
  va_start(args, format);
  std::string line = keyedLine(format, args);
  va_end(args);
  log->append(key, line);
}

void hlvKeyedLogBatchPrintf(hlvKeyedLogBatch* batch, const char* key, const char* format, ...) {
  if (!batch || !key || !*key || !format) return;
  va_list args;
  va_start(args, format);
  std::string line = keyedLine(format, args);
  va_end(args);
  batch->append(key, line);
}

void hlvKeyedLogAppendBatch(hlvKeyedLog* log, hlvKeyedLogBatch* batch) {
  if (log && batch) log->appendBatch(*batch);
}

std::string hlvKeyedLogToJson(const hlvKeyedLog* log, int indent) {
  return log ? log->toJson(indent) : std::string("{}");
}

size_t hlvKeyedLogLineCount(const hlvKeyedLog* log, const char* key) {
  return log && key ? log->lineCount(key) : 0;
}

void hlvLogLines::add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> hlvLogLines::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string hlvLogLines::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += '\n';
    out += lines_[i];
  }
  return out;
}

void hlvLogLinesPrintf(hlvLogLines* lines, int type, const char* format, ...) {
  if (!lines || !format) return;
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  if (text.size() > kMaxLineText) text.resize(kMaxLineText);
  // The lines are joined with line feeds later; a trailing one would leave
  // blank lines between them.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  static const char* const levels[] = {"Info", "Warning", "Error"};
  const char* level = type >= 0 && type <= 2 ? levels[type] : "Unknown";
  lines->add('[' + localTimeText() + "] [" + level + "] " + text);
}

std::string hlvLogLinesText(const hlvLogLines* lines) { return lines ? lines->text() : std::string(); }
