/*
 * Reads the fiscal profile from its stored map, writes it back, and derives from it the tax
 * calculation input and the issuer part of an invoice. fromMap keeps most texts as stored;
 * emittente() trims them later, and both the list of missing data and toCedente() work on that
 * trimmed copy. toCedente() gives a map only when the list is empty, so the two cannot disagree
 * about what is required.
 */
#include "core/models/profilo_fiscale.h"

#include "core/models/map_read.h"

namespace {

// Reduces missing and blank to the same empty optional, so callers need test only for presence.
std::optional<QString> nonBlankTrimmed(const std::optional<QString>& t)
{
    if (!t || t->trimmed().isEmpty())
        return std::nullopt;
    return t->trimmed();
}

// Accepts the several forms a birth date may be stored in. A date that cannot be read gives none
// instead of throwing, so it does not make the whole profile unreadable.
std::optional<QDate> readDataNascita(const Value& v)
{
    switch (v.type()) {
    case Value::Type::DateTime:
    case Value::Type::Timestamp: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? std::optional<QDate>(dt.date()) : std::nullopt;
    }
    case Value::Type::String: {
        const QString t = v.toString().trimmed();
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            return d;
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        // When the readings above fail, a text such as "1980-05-12 08:30:00" is tried again with a
        // T in place of the space at index 10. The size test must come first, since at(10) needs
        // an eleventh character.
        if (!dt.isValid() && t.size() > 10 && t.at(10) == u' ')
            dt = QDateTime::fromString(t.left(10) + u'T' + t.mid(11), Qt::ISODateWithMs);
        return dt.isValid() ? std::optional<QDate>(dt.date()) : std::nullopt;
    }
    case Value::Type::Int: {
        // The integer is milliseconds since 1970 in UTC, but the day is taken in local time: 0 is
        // 1 January 1970 in Rome and 31 December 1969 in New York.
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(v.toInt());
        return dt.isValid() ? std::optional<QDate>(dt.toLocalTime().date()) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

const ProfiloFiscale& ProfiloFiscale::predefinito()
{
    // Built on the first call and then shared; the initialisation of a local static is
    // thread-safe.
    static const ProfiloFiscale p;
    return p;
}

ProfiloFiscale ProfiloFiscale::fromMap(const ValueMap& m)
{
    using namespace MapRead;
    ProfiloFiscale p;
    // tipoSoggetto and cassa are matched by value: anything unknown takes the default, never a type error.
    p.tipo = TipoSoggettoX::fromName(m.value(u"tipoSoggetto").toString()).value_or(TipoSoggetto::forfettario);
    // The fallbacks in this function repeat the initialisers of the struct. Both must change
    // together, or predefinito() stops being equal to the reading of an empty map.
    p.coeffKey = text(m, u"coeffKey", QStringLiteral("professionisti"));
    p.coefficiente = real(m, u"coefficiente", 0.78);
    p.startup = boolean(m, u"startup");
    p.cassa = CassaInpsX::fromCodice(m.value(u"cassa").toString());
    // Trimmed and lower-cased on reading, so " ABC " becomes "abc" and is written that way at the
    // next save.
    if (const auto id = nonBlankTrimmed(optText(m, u"cassaProfessionaleId")))
        p.cassaProfessionaleId = id->toLower();
    p.dataNascita = readDataNascita(m.value(u"dataNascita"));
    p.aliquotaCassaId = nonBlankTrimmed(optText(m, u"aliquotaCassaId"));
    p.altriRedditi = real(m, u"altriRedditi", 0);
    p.altraTutela = boolean(m, u"altraTutela");
    p.riduzione35 = boolean(m, u"riduzione35");
    p.formaSocietaria = optText(m, u"formaSocietaria");
    p.ragioneSociale = optText(m, u"ragioneSociale");
    // An unknown period name gives none, while a value that is not a string throws in optText.
    p.periodicitaIva = PeriodicitaIvaX::fromKey(optText(m, u"periodicitaIva"));
    p.ivaTrimestralePerOpzione = boolean(m, u"ivaTrimestralePerOpzione");
    // From here the texts are kept exactly as stored, spaces included, so reading and saving does
    // not alter them.
    p.pIva = optText(m, u"pIva");
    p.codiceAteco = optText(m, u"codiceAteco");
    p.codiceFiscale = optText(m, u"codiceFiscale");
    p.indirizzo = optText(m, u"indirizzo");
    p.cap = optText(m, u"cap");
    p.comune = optText(m, u"comune");
    p.provincia = optText(m, u"provincia");
    p.codiceDestinatario = optText(m, u"codiceDestinatario");
    p.pec = optText(m, u"pec");
    // Null elements and empty texts are skipped, and other kinds are taken in their text form;
    // order and duplicates stay.
    if (const auto ids = list(m, u"oggettoSociale")) {
        for (const Value& v : *ids) {
            if (v.isNull())
                continue;
            const QString id = v.textForm();
            if (!id.isEmpty())
                p.oggettoSociale << id;
        }
    }
    return p;
}

ValueMap ProfiloFiscale::toProfiloMap() const
{
    ValueMap m;
    m.append(QStringLiteral("tipoSoggetto"), TipoSoggettoX::name(tipo));
    m.append(QStringLiteral("coeffKey"), coeffKey);
    m.append(QStringLiteral("coefficiente"), coefficiente);
    m.append(QStringLiteral("startup"), startup);
    m.append(QStringLiteral("cassa"), CassaInpsX::codice(cassa));
    m.append(QStringLiteral("cassaProfessionaleId"), MapRead::orNull(cassaProfessionaleId));
    // Written as a zero-padded text such as "1980-05-12", which readDataNascita reads back through
    // its string case. A date that was stored as a timestamp or an integer therefore becomes text
    // at the first save.
    m.append(QStringLiteral("dataNascita"), dataNascita ? Value(QStringLiteral("%1-%2-%3")
                                                                    .arg(dataNascita->year(), 4, 10, QLatin1Char('0'))
                                                                    .arg(dataNascita->month(), 2, 10, QLatin1Char('0'))
                                                                    .arg(dataNascita->day(), 2, 10, QLatin1Char('0')))
                                                        : Value());
    m.append(QStringLiteral("aliquotaCassaId"), MapRead::orNull(aliquotaCassaId));
    m.append(QStringLiteral("altriRedditi"), altriRedditi);
    m.append(QStringLiteral("altraTutela"), altraTutela);
    m.append(QStringLiteral("riduzione35"), riduzione35);
    m.append(QStringLiteral("formaSocietaria"), MapRead::orNull(formaSocietaria));
    m.append(QStringLiteral("ragioneSociale"), MapRead::orNull(ragioneSociale));
    m.append(QStringLiteral("periodicitaIva"),
             periodicitaIva ? Value(PeriodicitaIvaX::name(*periodicitaIva)) : Value());
    m.append(QStringLiteral("ivaTrimestralePerOpzione"), ivaTrimestralePerOpzione);
    m.append(QStringLiteral("pIva"), MapRead::orNull(pIva));
    m.append(QStringLiteral("codiceAteco"), MapRead::orNull(codiceAteco));
    m.append(QStringLiteral("codiceFiscale"), MapRead::orNull(codiceFiscale));
    m.append(QStringLiteral("indirizzo"), MapRead::orNull(indirizzo));
    m.append(QStringLiteral("cap"), MapRead::orNull(cap));
    m.append(QStringLiteral("comune"), MapRead::orNull(comune));
    m.append(QStringLiteral("provincia"), MapRead::orNull(provincia));
    m.append(QStringLiteral("codiceDestinatario"), MapRead::orNull(codiceDestinatario));
    m.append(QStringLiteral("pec"), MapRead::orNull(pec));
    m.append(QStringLiteral("oggettoSociale"), Value(oggettoSociale));
    return m;
}

ValueMap ProfiloFiscale::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("profilo"), toProfiloMap());
    return m;
}

// Takes the difference of the years, less one while the birthday is still ahead: born on 15 July
// 2000, the age is 25 on 14 July 2026 and 26 the day after. Someone born on 29 February turns a
// year older on 1 March in a common year, as 28 is still less than 29.
int anniCompiuti(const QDate& nascita, const QDate& oggi)
{
    int anni = oggi.year() - nascita.year();
    if (nascita.month() > oggi.month() || (nascita.month() == oggi.month() && oggi.day() < nascita.day()))
        --anni;
    return anni;
}

std::optional<int> ProfiloFiscale::eta(const QDate& oggi) const
{
    if (!dataNascita)
        return std::nullopt;
    const int anni = anniCompiuti(*dataNascita, oggi);
    // A birth date after `oggi` counts as unknown, even within the same year, where the difference
    // of 0 drops to -1.
    return anni < 0 ? std::nullopt : std::optional<int>(anni);
}

// The age is fixed at `oggi`; the other values are passed on as they stand.
ProfiloCalcolo ProfiloFiscale::toCalcolo(const QDate& oggi) const
{
    return ProfiloCalcolo(coefficiente, startup, cassa, altraTutela, riduzione35, cassaProfessionaleId, eta(oggi),
                          aliquotaCassaId, altriRedditi);
}

// Address parts that are missing become empty strings, while identifiers and PEC become empty
// optionals: test the first with isEmpty() and the others for presence.
SoggettoFiscale ProfiloFiscale::emittente() const
{
    SoggettoFiscale s;
    s.denominazione = ragioneSociale.value_or(QString()).trimmed();
    s.piva = nonBlankTrimmed(pIva);
    s.codiceFiscale = nonBlankTrimmed(codiceFiscale);
    s.indirizzo = indirizzo.value_or(QString()).trimmed();
    s.cap = cap.value_or(QString()).trimmed();
    s.comune = comune.value_or(QString()).trimmed();
    s.provincia = provincia.value_or(QString()).trimmed();
    s.pec = nonBlankTrimmed(pec);
    return s;
}

// Returns the labels of what an invoice issuer still lacks, in a fixed order. One of the two
// identifiers is enough, and PEC is not required. A profile with everything but CAP and comune
// gives "CAP", "comune".
QStringList ProfiloFiscale::datiEmittenteMancanti() const
{
    const SoggettoFiscale s = emittente();
    QStringList out;
    if (s.denominazione.isEmpty())
        out << QStringLiteral("ragione sociale o nome");
    if (!s.piva && !s.codiceFiscale)
        out << QStringLiteral("partita IVA o codice fiscale");
    if (s.indirizzo.isEmpty())
        out << QStringLiteral("indirizzo");
    if (s.cap.isEmpty())
        out << QStringLiteral("CAP");
    if (s.comune.isEmpty())
        out << QStringLiteral("comune");
    if (s.provincia.isEmpty())
        out << QStringLiteral("provincia");
    return out;
}

std::optional<ValueMap> ProfiloFiscale::toCedente() const
{
    if (!datiEmittenteMancanti().isEmpty())
        return std::nullopt;
    const SoggettoFiscale s = emittente();
    ValueMap m;
    // After the check above at least one identifier is present; one that is missing gets no key,
    // not a null.
    if (s.piva)
        m.append(QStringLiteral("piva"), *s.piva);
    if (s.codiceFiscale)
        m.append(QStringLiteral("codiceFiscale"), *s.codiceFiscale);
    m.append(QStringLiteral("denominazione"), s.denominazione);
    // RF19 is the flat-rate regime in the Italian e-invoice format and RF01 the ordinary one,
    // which every other kind of subject gets.
    m.append(QStringLiteral("regimeFiscale"),
             tipo == TipoSoggetto::forfettario ? QStringLiteral("RF19") : QStringLiteral("RF01"));
    m.append(QStringLiteral("indirizzo"), s.indirizzo);
    m.append(QStringLiteral("cap"), s.cap);
    m.append(QStringLiteral("comune"), s.comune);
    // Upper-cased only here, so "mi" goes out as "MI" while the profile keeps what was typed.
    m.append(QStringLiteral("provincia"), s.provincia.toUpper());
    // The profile has no country field, so the issuer's country is fixed.
    m.append(QStringLiteral("nazione"), QStringLiteral("IT"));
    return m;
}
