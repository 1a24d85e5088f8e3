// Text helpers shared by the client's windows: printf-style formatting,
// grouped numbers, money, and conversions between Qt and standard strings.
//
// Numbers ignore the user's locale: QApplication sets the C library's locale
// from LANG, but a price or a count reads the same on every machine ("2.50",
// never "2,50").
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "halvex/container/container.h"

// Formats into an 8192-byte buffer (longer output is cut to 8191 bytes) and
// decodes it as UTF-8. Numbers are written as in the "C" locale.
QString uiFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decimal with "," between groups of three digits (1234567 -> 1,234,567).
QString uiFormatGrouped(uint32_t value);
QString uiFormatGrouped64(uint64_t value);

// Currencies by type: 0 none ("3.14"), 1 "$" before the amount ("$12.50"),
// 2 the euro sign and 3 the rupee sign after it ("12.50€"), 4 " DZD" after it
// ("12.50 DZD"); any other type gives an empty text (and no symbol). The
// amount is always "%.2f".
QString uiCurrencySymbol(uint32_t currencyType);
QString uiFormatMoney(uint32_t currencyType, double amount);

// A copy without any "\", "/" or ":".
QString uiStripPathChars(const QString& text);
QString uiJoinStrings(const QStringList& list, const QString& separator);
// The tokens of the text between any of the delimiter characters (split as
// UTF-8 bytes by the Halvex tokenizer): runs of delimiters count as one, no
// token is empty, tokens are not trimmed. Empty when the tokenizer cannot be
// made.
QStringList uiSplitString(const QString& text, const QString& delimiters);
// One UTF-8 string per entry, in order.
std::vector<std::string> uiStringListToStd(const QStringList& list);
// The text of a record's string object ("" when unset or of another type).
QString uiContainerText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid);
