#include "tarvelon-ui/common/text_helpers.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "halvex/core/token.h"
#include "halvex/util/text/format.h"

namespace {

constexpr size_t kFormatBufferBytes = 8192;

// The "C" locale, made once and kept for the life of the process.
locale_t numericLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// One row per currency type: its symbol and how a money text wears it.
struct Currency {
  uint32_t type;
  const char* symbol;  // UTF-8
  const char* before;  // written before the amount
  const char* after;   // written after it
};

constexpr Currency kCurrencies[] = {
    {0, "", "", ""},
    {1, "$", "$", ""},
    {2, "\u20AC", "", "\u20AC"},
    {3, "\u20B9", "", "\u20B9"},
    {4, "DZD", "", " DZD"},
};

const Currency* findCurrency(uint32_t type) {
  for (const Currency& currency : kCurrencies)
    if (currency.type == type) return &currency;
  return nullptr;
}

}  // namespace

QString uiFormat(const char* format, ...) {
  char buffer[kFormatBufferBytes];
  buffer[0] = '\0';
  // Formatting under the thread's own "C" locale leaves the process locale
  // (and every other thread) alone.
  locale_t previous = uselocale(numericLocale());
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  uselocale(previous);
  return QString::fromUtf8(buffer);
}

QString uiFormatGrouped(uint32_t value) { return uiFormatGrouped64(value); }

QString uiFormatGrouped64(uint64_t value) {
  return QString::fromStdString(hlvNumberWithCommas(value));
}

QString uiCurrencySymbol(uint32_t currencyType) {
  const Currency* currency = findCurrency(currencyType);
  return currency ? QString::fromUtf8(currency->symbol) : QString();
}

QString uiFormatMoney(uint32_t currencyType, double amount) {
  const Currency* currency = findCurrency(currencyType);
  if (!currency) return QString();
  return uiFormat("%s%.2f%s", currency->before, amount, currency->after);
}

QString uiStripPathChars(const QString& text) {
  QString stripped = text;
  stripped.remove('\\').remove('/').remove(':');
  return stripped;
}

QString uiJoinStrings(const QStringList& list, const QString& separator) {
  return list.join(separator);
}

QStringList uiSplitString(const QString& text, const QString& delimiters) {
  QStringList tokens;
  QByteArray bytes = text.toUtf8();
  QByteArray delimiterBytes = delimiters.toUtf8();
  HLV_TOKEN* tokenizer = hlvTokenCreate(bytes.constData(), delimiterBytes.constData());
  if (!tokenizer) return tokens;
  for (const char* token = hlvTokenFirst(tokenizer); token; token = hlvTokenNext(tokenizer))
    tokens.append(QString::fromUtf8(token));
  hlvTokenFree(tokenizer);
  return tokens;
}

std::vector<std::string> uiStringListToStd(const QStringList& list) {
  std::vector<std::string> strings;
  strings.reserve(static_cast<size_t>(list.size()));
  for (const QString& entry : list) strings.push_back(entry.toUtf8().toStdString());
  return strings;
}

QString uiContainerText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  return QString::fromStdString(hlvContainerGetText(record, oid));
}
