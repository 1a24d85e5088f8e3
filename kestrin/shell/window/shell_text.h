// The shell's visible texts in the chosen language.
#pragma once

#include <QString>

// The translation of an English text; the text itself when the table has none.
QString shellTranslated(const char* english);
