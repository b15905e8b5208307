#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Small text helpers the readers share.
namespace TextLines {

// Lines split at LF, CR LF or a lone CR.
QStringList split(const QString& text);
// trimmed() that also takes a byte-order mark for whitespace.
QString trim(const QString& text);
bool isBlank(const QString& text);
// A date by calendar arithmetic, so a 31st of February rolls into March and a
// 13th month into the next year; nothing when the year cannot be a date.
std::optional<QDate> dateRolled(int year, int month, int day);

} // namespace TextLines
