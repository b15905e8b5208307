#pragma once

#include "core/giorno.h"

#include <QDateTime>

#include <new>
#include <utility>

// A stored date as the payment side reads it, in place of a QDateTime: a
// stored timestamp is kept as its instant and the system zone's offset there,
// which a QDateTime holds only on the heap, and turns into its day with integer
// arithmetic. Any other date-time is held as it came. Reads, compares and turns
// back into a QDateTime exactly as the date-time it stands for.
class IstanteLocale
{
public:
    IstanteLocale() noexcept : m_ms(0) {} // as QDateTime(): invalid
    IstanteLocale(const QDateTime& dt) : m_tipo(Tipo::altra) { new (&m_altra) QDateTime(dt); }
    IstanteLocale(const IstanteLocale& o) : m_offset(o.m_offset), m_tipo(o.m_tipo)
    {
        if (m_tipo == Tipo::altra)
            new (&m_altra) QDateTime(o.m_altra);
        else
            m_ms = o.m_ms;
    }
    IstanteLocale(IstanteLocale&& o) noexcept : m_offset(o.m_offset), m_tipo(o.m_tipo)
    {
        if (m_tipo == Tipo::altra)
            new (&m_altra) QDateTime(std::move(o.m_altra));
        else
            m_ms = o.m_ms;
    }
    IstanteLocale& operator=(const IstanteLocale& o)
    {
        if (this != &o)
            assegna(IstanteLocale(o));
        return *this;
    }
    IstanteLocale& operator=(IstanteLocale&& o) noexcept
    {
        if (this != &o)
            assegna(std::move(o));
        return *this;
    }
    ~IstanteLocale()
    {
        if (m_tipo == Tipo::altra)
            m_altra.~QDateTime();
    }
    // The instant in the system's zone, as QDateTime::fromMSecsSinceEpoch and toLocalTime give it.
    static IstanteLocale locale(qint64 msDaEpoca);

    operator QDateTime() const { return toDateTime(); }
    QDateTime toDateTime() const;

    bool isValid() const { return m_tipo == Tipo::locale || (m_tipo == Tipo::altra && m_altra.isValid()); }
    qint64 toMSecsSinceEpoch() const { return istante() ? m_ms : altra().toMSecsSinceEpoch(); }
    int offsetFromUtc() const { return istante() ? m_offset : altra().offsetFromUtc(); }
    // Of a valid one: the day at its own offset, as date() gives it; and in the system's zone.
    Giorno giorno() const;
    Giorno giornoLocale() const;
    QDate date() const { return istante() ? giorno().toQDate() : altra().date(); }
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
    // Made from an instant (m_ms, m_offset); else m_altra, when held, is the date-time.
    enum class Tipo : qint32 { vuota, locale, altra };

    bool istante() const { return m_tipo == Tipo::locale; }
    QDateTime altra() const { return m_tipo == Tipo::altra ? m_altra : QDateTime(); }
    void assegna(IstanteLocale&& o) noexcept
    {
        this->~IstanteLocale();
        new (this) IstanteLocale(std::move(o));
    }

    // One word for either: a year of items holds two of these each. An instant
    // never calls into QDateTime to be copied or dropped.
    union {
        qint64 m_ms;
        QDateTime m_altra;
    };
    qint32 m_offset = 0;
    Tipo m_tipo = Tipo::vuota;
};
static_assert(sizeof(IstanteLocale) == 16);
// Either member moves by its bytes.
Q_DECLARE_TYPEINFO(IstanteLocale, Q_RELOCATABLE_TYPE);
