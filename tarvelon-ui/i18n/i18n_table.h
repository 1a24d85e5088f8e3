// The translation table: one process-wide map from an English interface text
// (the key) to its translation, filled from the UTF-8 JSON text of
// "locale.dat":
//
//   {"locale": "de-DE.UTF-8",
//    "utf8": [{"string": "Cancel", "i18n": "Abbrechen"}, ...]}
//
// Keys and texts are UTF-8 byte strings compared exactly. An entry without
// "i18n" stores an empty text, which lookups treat as "no translation". A
// text that is not JSON loads nothing; a member of the wrong JSON type stops
// the parse there, printing "JSON exception: what: %s Id: %u\n" to standard
// output, and keeps the entries read before it.
//
// Threads: loads and lookups run on the GUI thread (start-up, session set-up,
// widget construction); the table has no lock. hlvI18nGetUiCulture may be
// called from any thread.
#pragma once

#include <map>
#include <string>

// Replaces the whole translation by the one in the text; true when the table
// holds at least one entry afterwards. The locale name is set only then.
bool hlvI18nLoad(const std::string& text);
// The entries of "utf8" (a later entry of the same key replaces an earlier one).
std::map<std::string, std::string> hlvI18nParseTable(const std::string& text);
// The "locale" member without its first ".UTF-8" and with its first "-"
// turned into "_" (de-DE.UTF-8 -> de_DE); empty when absent.
std::string hlvI18nParseLocale(const std::string& text);

bool hlvI18nIsLoaded();
// The key is in the table, also when its text is empty.
bool hlvI18nHasText(const std::string& key);
// The key's text, or the key itself when absent or empty.
std::string hlvI18nTranslate(const std::string& key);
// The locale name of the loaded table ("" before a load with entries).
std::string hlvI18nGetLocale();

// The user's interface language as language_REGION (pt_BR), or empty when
// none is set. Linux has no per-thread interface culture: the first of
// LC_ALL, LC_MESSAGES and LANG that is set decides, without its codeset and
// modifier; "C" and "POSIX" name no language. The first non-empty answer is
// kept for the life of the process; an empty one is asked again next time.
// Callers that need a value use "en_US" in place of an empty result.
std::string hlvI18nGetUiCulture();
// The same reading of the environment, uncached.
std::string hlvI18nCultureFromEnvironment();
