/*
 * Turns an argument vector into key and value pairs in three steps run by the constructor: join
 * into one text, split into tokens, then pair the tokens from left to right. The pairs go into a
 * map for lookup, while a separate list keeps the keys in the order met, repeats included. The
 * public methods only read the result.
 */
#include "ppi/program/options_parser.h"

#include <cstring>

namespace {

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimProgramName(const std::string& text) {
  const char* blanks = " \t\n\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

hlvOptionsParser::hlvOptionsParser(int argc, const char* const* argv) {
  parseTokens(splitTokens(joinArguments(argc, argv)));
}

std::string hlvOptionsParser::joinArguments(int argc, const char* const* argv) {
  std::string text;
  if (!argv) return text;
  for (int i = 0; i < argc; i++) {
    const char* argument = argv[i];
    if (!argument) continue;
    // Only a blank earns quotes: an argument with a tab splits again.
    if (std::strchr(argument, ' ')) {
      text += '"';
      text += argument;
      text += '"';
    } else {
      text += argument;
    }
    text += ' ';
  }
  return text;
}

std::vector<std::string> hlvOptionsParser::splitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoting = false;
  // The character last taken into any token, across separators.
  char lastTaken = '\0';
  for (char c : text) {
    // A quote after a backslash is taken as text and the backslash stays: a\"b yields the token
    // a\"b, while a"b c" yields ab c.
    if (c == '"' && lastTaken != '\\') {
      quoting = !quoting;
    } else if (!quoting && isSeparator(c)) {
      // Empty runs give no token, so an empty argument vanishes: for the arguments --find, "" and
      // x, the value of find is x.
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
      lastTaken = c;
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

bool hlvOptionsParser::takeKey(const std::string& token, std::string* key) {
  // A lone dash is a plain word, while "--" gives an empty key and "-5" the key "5", so a negative
  // number cannot be a value.
  if (token.size() < 2 || token[0] != '-') return false;
  if (token[1] == '-') {
    *key = token.substr(2);
    prefix_ = "--";
  } else {
    *key = token.substr(1);
    prefix_.assign(1, '-');
  }
  if (!key->empty() && (*key)[0] == '"') key->erase(0, 1);
  if (key->size() >= 2 && (*key)[0] == '\'') key->erase(0, 1);
  return true;
}

void hlvOptionsParser::parseTokens(const std::vector<std::string>& tokens) {
  std::string pending;
  bool hasPending = false;
  for (const std::string& token : tokens) {
    std::string key;
    if (takeKey(token, &key)) {
      // A repeated key starts afresh, so "--a 1 --a" leaves a without a value.
      values_[key] = std::string();
      keyList_.push_back(key);
      pending = key;
      hasPending = true;
    } else if (hasPending) {
      values_[pending] = token;
      // One word per key: after the program path, "--find a b" stores a for find and b under
      // "__nokey__0".
      hasPending = false;
    } else if (values_.empty() && keyList_.empty() && programName_.empty()) {
      programName_ = token + " ";
    } else {
      std::string keyless = "__nokey__" + std::to_string(keylessCount_++);
      values_[keyless] = token;
      keyList_.push_back(keyless);
    }
  }
  programName_ = trimProgramName(programName_);
}

std::string hlvOptionsParser::Value(const std::string& key) const {
  auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

std::vector<std::string> hlvOptionsParser::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}
