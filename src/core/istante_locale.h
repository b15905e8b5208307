#pragma once

#include "core/giorno.h"

#include <QDateTime>

#include <optional>

// A stored date as the payment side reads it, in place of a QDateTime: a
// stored timestamp is kept as its instant and the system zone's offset there,
// which a QDateTime holds only on the heap, and turns into its day with integer
// arithmetic. Any other date-time is held as it came. Reads, compares and turns
// back into a QDateTime exactly as the date-time it stands for.
class IstanteLocale
{
public:
    IstanteLocale() = default; // as QDateTime(): invalid
    IstanteLocale(const QDateTime& dt) : m_altra(dt) {}
    // The instant in the system's zone, as QDateTime::fromMSecsSinceEpoch and toLocalTime give it.
    static IstanteLocale locale(qint64 msDaEpoca);

    operator QDateTime() const { return toDateTime(); }
    QDateTime toDateTime() const;

    bool isValid() const { return m_locale || (m_altra && m_altra->isValid()); }
    qint64 toMSecsSinceEpoch() const { return m_locale ? m_ms : altra().toMSecsSinceEpoch(); }
    int offsetFromUtc() const { return m_locale ? m_offset : altra().offsetFromUtc(); }
    // Of a valid one: the day at its own offset, as date() gives it; and in the system's zone.
    Giorno giorno() const;
    Giorno giornoLocale() const;
    QDate date() const { return m_locale ? giorno().toQDate() : altra().date(); }
    QTime time() const { return toDateTime().time(); }
    QDateTime toLocalTime() const { return toDateTime().toLocalTime(); }
    QDateTime toUTC() const { return toDateTime().toUTC(); }

    // As QDateTime compares: by instant, an invalid one before every valid one.
    friend bool operator==(const IstanteLocale& a, const IstanteLocale& b);
    friend bool operator<(const IstanteLocale& a, const IstanteLocale& b);
    friend bool operator>(const IstanteLocale& a, const IstanteLocale& b) { return b < a; }
    friend bool operator<=(const IstanteLocale& a, const IstanteLocale& b) { return !(b < a); }
    friend bool operator>=(const IstanteLocale& a, const IstanteLocale& b) { return !(a < b); }
    friend bool operator==(const IstanteLocale& a, const QDateTime& b) { return a == IstanteLocale(b); }
    friend bool operator<(const IstanteLocale& a, const QDateTime& b) { return a < IstanteLocale(b); }
    friend bool operator<(const QDateTime& a, const IstanteLocale& b) { return IstanteLocale(a) < b; }
    friend bool operator>(const IstanteLocale& a, const QDateTime& b) { return IstanteLocale(b) < a; }
    friend bool operator>(const QDateTime& a, const IstanteLocale& b) { return b < IstanteLocale(a); }
    friend bool operator<=(const IstanteLocale& a, const QDateTime& b) { return !(IstanteLocale(b) < a); }
    friend bool operator<=(const QDateTime& a, const IstanteLocale& b) { return !(b < IstanteLocale(a)); }
    friend bool operator>=(const IstanteLocale& a, const QDateTime& b) { return !(a < IstanteLocale(b)); }
    friend bool operator>=(const QDateTime& a, const IstanteLocale& b) { return !(IstanteLocale(a) < b); }

private:
    QDateTime altra() const { return m_altra.value_or(QDateTime()); }

    qint64 m_ms = 0;
    int m_offset = 0;
    bool m_locale = false; // made from an instant; else m_altra, when set, is the date-time
    // Empty for an instant: copying and dropping one then never calls into QDateTime.
    std::optional<QDateTime> m_altra;
};
