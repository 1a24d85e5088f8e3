// Splitting a command line into arguments the way the programs we start
// expect it on the other platform: blanks separate, double quotes group, and
// backslashes are literal except before a double quote, where each pair
// gives one backslash and an odd one makes the quote literal.
#include <cstring>

#include "halvex/platform/process/process.h"

namespace {

bool _isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<std::string> hlvCommandLineSplit(const char* commandLine) {
  std::vector<std::string> arguments;
  if (!commandLine) return arguments;
  const char* p = commandLine;
  while (true) {
    while (_isBlank(*p)) ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    while (*p && (quoted || !_isBlank(*p))) {
      if (*p == '\\') {
        size_t backslashes = strspn(p, "\\");
        p += backslashes;
        if (*p == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2) {
            argument.push_back('"');
            ++p;
          }
        } else {
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (*p == '"') {
        quoted = !quoted;
        ++p;
        continue;
      }
      argument.push_back(*p++);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}
