#pragma once

#include <QDate>
#include <QtGlobal>

#include <compare>

// A calendar day as the count of days from 1 January 1970: compared, moved by
// days and months and broken into year, month and day with integer arithmetic
// alone. A year of due dates and payments is read into these on every change;
// a QDateTime per date costs an allocation and a zone look-up.
class Giorno
{
public:
    struct Civile
    {
        int anno;
        int mese;   // 1–12
        int giorno; // 1–31
    };

    constexpr Giorno() = default; // 1 January 1970
    constexpr explicit Giorno(qint64 numero) : m_numero(numero) {}

    // For a valid civil date; a day past the month's end runs on into the next month.
    static constexpr Giorno da(int anno, int mese, int giorno);
    static Giorno da(const QDate& d) { return Giorno(d.toJulianDay() - kGiuliano1970); }
    // The civil day of an instant at an offset from UTC, in seconds east of it.
    static constexpr Giorno daIstante(qint64 msDaEpoca, int offsetSecondi);
    // The civil day of an instant in the system's time zone.
    static Giorno locale(qint64 msDaEpoca);

    constexpr qint64 numero() const { return m_numero; }
    constexpr Civile civile() const;
    constexpr int anno() const { return civile().anno; }
    constexpr int mese() const { return civile().mese; }
    constexpr int giornoDelMese() const { return civile().giorno; }
    QDate toQDate() const { return QDate::fromJulianDay(m_numero + kGiuliano1970); }

    constexpr Giorno piuGiorni(qint64 n) const { return Giorno(m_numero + n); }
    // The same day `n` months on, the month's last when it is shorter (31 January + 1 is 28 or 29 February).
    constexpr Giorno piuMesi(int n) const;
    constexpr Giorno fineMese() const;
    constexpr qint64 giorniA(Giorno altro) const { return altro.m_numero - m_numero; }

    static constexpr bool bisestile(int anno) { return anno % 4 == 0 && (anno % 100 != 0 || anno % 400 == 0); }
    static constexpr int giorniNelMese(int anno, int mese);

    friend constexpr bool operator==(Giorno, Giorno) = default;
    friend constexpr auto operator<=>(Giorno, Giorno) = default;

private:
    static constexpr qint64 kGiuliano1970 = 2440588; // the Julian day of 1 January 1970
    static constexpr qint64 kMsGiorno = 86400000;

    qint64 m_numero = 0;
};

// Days from and to the civil calendar on the proleptic Gregorian calendar, by
// eras of 400 years (H. Hinnant's algorithms): no table, no loop.
constexpr Giorno Giorno::da(int anno, int mese, int giorno)
{
    const qint64 y = qint64(anno) - (mese <= 2 ? 1 : 0);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (mese + (mese > 2 ? -3 : 9)) + 2) / 5 + giorno - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return Giorno(era * 146097 + doe - 719468);
}

constexpr Giorno::Civile Giorno::civile() const
{
    const qint64 z = m_numero + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return Civile{int(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

constexpr Giorno Giorno::daIstante(qint64 msDaEpoca, int offsetSecondi)
{
    const qint64 ms = msDaEpoca + qint64(offsetSecondi) * 1000;
    // Floor division: an instant before 1970 belongs to the day that began before it.
    return Giorno(ms >= 0 ? ms / kMsGiorno : -((-ms + kMsGiorno - 1) / kMsGiorno));
}

constexpr int Giorno::giorniNelMese(int anno, int mese)
{
    constexpr int kGiorni[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return mese == 2 && bisestile(anno) ? 29 : kGiorni[mese - 1];
}

constexpr Giorno Giorno::piuMesi(int n) const
{
    const Civile c = civile();
    const qint64 mesi = qint64(c.anno) * 12 + (c.mese - 1) + n;
    const int anno = int(mesi >= 0 ? mesi / 12 : -((-mesi + 11) / 12));
    const int mese = int(mesi - qint64(anno) * 12) + 1;
    const int giorno = c.giorno < giorniNelMese(anno, mese) ? c.giorno : giorniNelMese(anno, mese);
    return da(anno, mese, giorno);
}

constexpr Giorno Giorno::fineMese() const
{
    const Civile c = civile();
    return da(c.anno, c.mese, giorniNelMese(c.anno, c.mese));
}
