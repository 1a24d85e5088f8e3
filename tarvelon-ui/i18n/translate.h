// Translation of visible texts through the translation table (i18n_table.h).
//
// A text's key is the text trimmed, with a trailing ":" or trailing dots
// taken off; the translation gets that punctuation back (":" , "." for one
// dot, " ..." for two or more). A key without an entry is appended to the
// caller's missing list when it is all 7-bit; a key with any other character
// is taken to be translated already and never reported.
//
// Widgets are translated by kind: labels, check boxes and push buttons (their
// text), group boxes (their title, then their direct child widgets), menu
// bars (each menu's title and the actions directly in it, then their direct
// child widgets). Other widgets, radio and tool buttons, tab titles, tool
// tips, place-holders and item views keep their texts.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

QString uiTranslateString(QString text, QStringList& missing);
// The same on a copy of the caller's text.
QString uiTranslateText(const QString& text, QStringList& missing);
// Translates one widget in place (and the children its kind visits).
void uiTranslateWidget(QObject* object, QStringList& missing);
// The window title and the direct child widgets of a dialog; misses go to the
// debug output after a line "<title> QDialog Missing translations:". Nothing
// happens without a loaded table or when the table's locale is "en_US".
void uiTranslateDialog(QWidget* dialog);
// Every widget below the main window (all descendants; the title stays);
// misses go after a line "QMainWindow Missing translations:".
void uiTranslateMainWindow(QObject* window);
