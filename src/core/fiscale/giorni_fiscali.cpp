/*
 * Moves dates that fall on a weekend or fixed holiday to a working day, and reduces instants to
 * local calendar dates so that day counts ignore the time of day.
 */
#include "core/fiscale/giorni_fiscali.h"

#include <array>
#include <utility>

namespace GiorniFiscali {

namespace {

// Day and month; Easter Monday moves every year and is not among them.
constexpr std::array<std::pair<int, int>, 10> kFeste{
    {{1, 1}, {6, 1}, {25, 4}, {1, 5}, {2, 6}, {15, 8}, {1, 11}, {8, 12}, {25, 12}, {26, 12}}};

} // namespace

bool festivo(const QDate& data)
{
    if (data.dayOfWeek() >= Qt::Saturday)
        return true;
    for (const auto& [giorno, mese] : kFeste) {
        if (data.day() == giorno && data.month() == mese)
            return true;
    }
    return false;
}

QDate slitta(const QDate& data)
{
    QDate d = data;
    // Adjacent holidays are stepped over one at a time: Friday 25 December 2026 passes the 26th
    // and Sunday the 27th and lands on Monday the 28th.
    for (int i = 0; i < 10; ++i) {
        if (!festivo(d))
            return d;
        d = d.addDays(1);
    }
    return d;
}

QDate slitta(const QDateTime& data)
{
    return slitta(dataLocale(data));
}

QDate dataLocale(const QDateTime& data)
{
    return data.timeSpec() == Qt::LocalTime ? data.date() : data.toLocalTime().date();
}

qint64 giorniTra(const QDate& da, const QDate& a)
{
    return da.daysTo(a);
}

qint64 giorniTra(const QDate& da, const QDateTime& a)
{
    return da.daysTo(dataLocale(a));
}

} // namespace GiorniFiscali
