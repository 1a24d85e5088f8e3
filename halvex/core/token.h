// HLV_TOKEN: a tokenizer over its own copy of a text and of a set of delimiter
// characters. Runs of delimiters count as one, so no token is empty. Tokens
// stay valid until the next hlvTokenFirst or hlvTokenFree.
#pragma once

struct HLV_TOKEN;

// Null when either argument is null.
HLV_TOKEN* hlvTokenCreate(const char* text, const char* delimiters);
// Starts again from the copy: the first token, null when there is none.
const char* hlvTokenFirst(HLV_TOKEN* token);
// The next token, null after the last one (also before any hlvTokenFirst).
const char* hlvTokenNext(HLV_TOKEN* token);
void hlvTokenFree(HLV_TOKEN* token);
