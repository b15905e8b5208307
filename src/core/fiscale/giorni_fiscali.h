#pragma once

#include <QDate>
#include <QDateTime>

// The working-day rule of tax due dates, and the day counts the tax records share.
namespace GiorniFiscali {

// The date itself when it is a working day, else the next one; gives up after ten moves.
QDate slitta(const QDate& data);
QDate slitta(const QDateTime& data);

bool festivo(const QDate& data); // Saturday, Sunday or one of the ten fixed holidays

// The calendar date of an instant in local time.
QDate dataLocale(const QDateTime& data);
// Whole calendar days from one local date to the other, times of day ignored.
qint64 giorniTra(const QDate& da, const QDate& a);
qint64 giorniTra(const QDate& da, const QDateTime& a);

} // namespace GiorniFiscali
