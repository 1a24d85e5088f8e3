// Regular expressions (Perl-compatible syntax) for file and folder name
// filters, project readers and tool output.
//
// Patterns are matched byte by byte, unanchored unless the pattern says so;
// "$" matches only at the very end of the text. Compiled patterns are kept in
// a process-wide cache that every thread may use at once.
#pragma once

class CStore;

// The leftmost match of the pattern anywhere in the text, as a copy owned by
// the store; null when there is none, for a null argument or a pattern that
// does not compile (logged once per pattern).
const char* hlvRegexFirstMatch(const char* text, const char* pattern, CStore* store);
