// How the panels read the members of a field object: a missing member or
// one of another JSON type reads as empty text, 0, 0.0 or false; an integer
// only from a number without fraction inside the int range.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <climits>
#include <cmath>

inline QString fieldText(const QJsonObject& field, const char* name) {
  return field.value(QLatin1String(name)).toString();
}

inline double fieldDouble(const QJsonObject& field, const char* name) {
  return field.value(QLatin1String(name)).toDouble();
}

inline bool fieldBool(const QJsonObject& field, const char* name) {
  return field.value(QLatin1String(name)).toBool();
}

inline int jsonInt(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  double number = value.toDouble();
  if (number != std::trunc(number) || number < INT_MIN || number > INT_MAX) return 0;
  return static_cast<int>(number);
}

inline int fieldInt(const QJsonObject& field, const char* name) {
  return jsonInt(field.value(QLatin1String(name)));
}

inline bool fieldHas(const QJsonObject& field, const char* name) {
  return field.contains(QLatin1String(name));
}
