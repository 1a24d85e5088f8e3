// The key and value tokenizer of the command line: joins the argument vector
// into one text, splits it into tokens again (double quotes group, a
// backslash keeps a quote) and pairs each "--key" or "-key" with the plain
// token after it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class hlvOptionsParser {
 public:
  hlvOptionsParser(int argc, const char* const* argv);

  // The key's value; an empty text when the key is absent or has none.
  std::string Value(const std::string& key) const;
  // Every key once, in the value map's own order.
  std::vector<std::string> Keys() const;

  // The keys in the order they were met; a key given twice is listed twice.
  // Plain words after the program path appear as "__nokey__0", "__nokey__1" ...
  const std::vector<std::string>& KeyList() const { return keyList_; }
  const std::string& ProgramName() const { return programName_; }
  // The dashes of the last key: "--" or "-".
  const std::string& Prefix() const { return prefix_; }

 private:
  static std::string joinArguments(int argc, const char* const* argv);
  static std::vector<std::string> splitTokens(const std::string& text);
  void parseTokens(const std::vector<std::string>& tokens);
  bool takeKey(const std::string& token, std::string* key);

  std::unordered_map<std::string, std::string> values_;
  std::vector<std::string> keyList_;
  std::string programName_;
  std::string prefix_;
  unsigned keylessCount_ = 0;
};
