#include "kestrin/shell/window/shell_text.h"

#include <string>

#include "tarvelon-ui/i18n/i18n_table.h"

QString shellTranslated(const char* english) {
  std::string text = hlvI18nTranslate(english);
  return text.empty() ? QString(english) : QString::fromStdString(text);
}
