#include "halvex/core/token.h"

#include <cstring>
#include <new>
#include <string>

struct HLV_TOKEN {
  std::string text;
  std::string delimiters;
  std::string work;  // the text cut into tokens by hlvTokenFirst
  size_t position = std::string::npos;
};

HLV_TOKEN* hlvTokenCreate(const char* text, const char* delimiters) {
  if (!text || !delimiters) return nullptr;
  auto* token = new (std::nothrow) HLV_TOKEN;
  if (!token) return nullptr;
  token->text = text;
  token->delimiters = delimiters;
  return token;
}

const char* hlvTokenFirst(HLV_TOKEN* token) {
  if (!token) return nullptr;
  token->work = token->text;
  token->position = 0;
  return hlvTokenNext(token);
}

const char* hlvTokenNext(HLV_TOKEN* token) {
  if (!token || token->position == std::string::npos) return nullptr;
  std::string& work = token->work;
  size_t start = work.find_first_not_of(token->delimiters, token->position);
  if (start == std::string::npos) {
    token->position = std::string::npos;
    return nullptr;
  }
  size_t end = work.find_first_of(token->delimiters, start);
  if (end == std::string::npos) {
    token->position = std::string::npos;
  } else {
    work[end] = '\0';
    token->position = end + 1;
  }
  return work.c_str() + start;
}

void hlvTokenFree(HLV_TOKEN* token) { delete token; }
