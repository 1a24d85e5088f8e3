// Tracked allocation. Every block carries the caller's source file and line.
// Misuse (freeing null, a double free, a pointer that is not ours, a leak at
// report time) is reported with a message that begins "MEMORY_WATCH: Error: "
// and names the file and line. Blocks from these functions are released with
// hlvFree only.
#pragma once

#include <cstddef>

void* _hlvMalloc(size_t size, const char* file, int line);
void* _hlvCalloc(size_t count, size_t size, const char* file, int line);
void* _hlvRealloc(void* block, size_t size, const char* file, int line);
void* _hlvMemdup(const void* bytes, size_t size, const char* file, int line);
char* _hlvStrdup(const char* text, const char* file, int line);
char* _hlvStrndup(const char* text, size_t length, const char* file, int line);
char16_t* _hlvWcsdup(const char16_t* text, const char* file, int line);
void _hlvFree(void* block, const char* file, int line);

#define hlvMalloc(size) _hlvMalloc((size), __FILE__, __LINE__)
#define hlvCalloc(count, size) _hlvCalloc((count), (size), __FILE__, __LINE__)
#define hlvRealloc(block, size) _hlvRealloc((block), (size), __FILE__, __LINE__)
#define hlvMemdup(bytes, size) _hlvMemdup((bytes), (size), __FILE__, __LINE__)
#define hlvStrdup(text) _hlvStrdup((text), __FILE__, __LINE__)
#define hlvStrndup(text, length) _hlvStrndup((text), (length), __FILE__, __LINE__)
#define hlvWcsdup(text) _hlvWcsdup((text), __FILE__, __LINE__)
#define hlvFree(block) _hlvFree((block), __FILE__, __LINE__)

// Overwrites memory that held a secret (a password, a key) with zeros in a
// way the compiler cannot leave out because the memory is freed next.
void hlvMemWipe(void* bytes, size_t size);
// Wipes the characters of a text (std::string, std::u16string) that held a
// secret when the guard goes out of scope.
template <typename Text>
class hlvWipeGuard {
 public:
  explicit hlvWipeGuard(Text& text) : text_(text) {}
  ~hlvWipeGuard() { hlvMemWipe(text_.data(), text_.size() * sizeof(text_[0])); }
  hlvWipeGuard(const hlvWipeGuard&) = delete;
  hlvWipeGuard& operator=(const hlvWipeGuard&) = delete;

 private:
  Text& text_;
};

// Every live block is recorded (so double and foreign frees are caught without
// touching freed memory); the tracker additionally marks blocks allocated
// while it is on for the leak report. Off by default.
void hlvMemoryWatchEnable(int enable);
// Reports every live block allocated while the tracker was on, one
// "MEMORY_WATCH: Error: " line each; returns their number.
size_t hlvMemoryWatchReport();
// Where the reports go (the process default log when null). Tests capture them.
typedef void (*HLV_MEMORY_WATCH_SINK)(const char* message, void* user);
void hlvMemoryWatchSetSink(HLV_MEMORY_WATCH_SINK sink, void* user);
