/*
 * Answers register lookups from a fixed set of test companies, choosing the reply by the `path`
 * argument. The handler sends a search to cerca, which may find nothing and still succeeds, and
 * every other known path through cercaPerId, which yields one company or throws. The record
 * builders are layered, each adding fields to the one below, and risposta wraps the result. The
 * search and record paths put a list under `data`, while the PEC and SDI code paths put a single
 * map there.
 */
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/imprese_di_prova.h"

#include <QRegularExpression>

namespace {

ValueMap sede(const ImpresaDiProva& i)
{
    return ValueMap{{"toponym", i.toponimo}, {"street", i.via},         {"streetNumber", i.civico}, {"zipCode", i.cap},
                    {"town", i.comune},      {"province", i.provincia}, {"country", "Italia"}};
}

ValueMap base(const ImpresaDiProva& i)
{
    return ValueMap{{"companyName", i.denominazione},
                    {"vatCode", i.piva},
                    {"taxCode", i.codiceFiscale},
                    {"address", ValueMap{{"registeredOffice", sede(i)}}},
                    {"activityStatus", "ATTIVA"}};
}

// Extends base, so a field added there also shows up in the IT-advanced and IT-full answers.
ValueMap attivita(const ImpresaDiProva& i)
{
    ValueMap m = base(i);
    m.append(QStringLiteral("atecoClassification"),
             ValueMap{{"ateco", ValueMap{{"code", i.ateco}, {"description", i.descrizioneAteco}}}});
    m.append(QStringLiteral("detailedLegalForm"), ValueMap{{"description", i.formaGiuridica}});
    return m;
}

ValueMap completa(const ImpresaDiProva& i)
{
    ValueMap m = attivita(i);
    // Both keys are present even when the company has no value: an empty string becomes a null
    // Value. The IT-pec and IT-sdicode paths treat the same emptiness as NOT_FOUND instead.
    m.append(QStringLiteral("pec"), i.pec.isEmpty() ? Value() : Value(i.pec));
    m.append(QStringLiteral("sdiCode"), i.codiceSdi.isEmpty() ? Value() : Value(i.codiceSdi));
    return m;
}

// The data service answers with a list under `data`, as the outside service does.
Value risposta(const Value& data)
{
    return ValueMap{{"data", data}, {"success", true}, {"message", ""}};
}

// Two failures are kept apart: an id that is not exactly eleven digits is INTERNAL, a well-formed
// one that matches no company is NOT_FOUND.
const ImpresaDiProva& cercaPerId(const Value& id)
{
    // An id that is not a string becomes empty and so fails the pattern below. Surrounding spaces
    // are dropped, but a country prefix is not: "IT" plus eleven digits is refused.
    const QString piva = id.isString() ? id.toString().trimmed() : QString();
    static const QRegularExpression undici(QStringLiteral("^[0-9]{11}$"));
    if (!undici.match(piva).hasMatch())
        throw FunctionError(QStringLiteral("INTERNAL"),
                            QStringLiteral("INTERNAL: %1 non è una partita IVA del registro italiano").arg(piva));
    if (const ImpresaDiProva* i = impresaPerPiva(piva))
        return *i;
    throw FunctionError(QStringLiteral("NOT_FOUND"),
                        QStringLiteral("404 Not Found: nessuna impresa con partita IVA %1").arg(piva));
}

QList<Value> cerca(const QString& testo)
{
    // The name matches anywhere and the VAT number only from its start, so "012" finds numbers
    // beginning with 012. An empty text would match every company; the caller's minimum of two
    // characters prevents that.
    const QString q = testo.trimmed().toLower();
    QList<Value> out;
    for (const ImpresaDiProva& i : impreseDiProva()) {
        if (i.denominazione.toLower().contains(q) || i.piva.startsWith(q))
            out << Value(base(i));
    }
    return out;
}

} // namespace

// companyLookup: the business register over a few fictional companies, with the
// answer shapes of the outside data service for every path the client uses.
void registerCompanyLookup(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("companyLookup"), [](FunctionContext&, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString path = args.value(u"path").toString();
        if (path == u"IT-search") {
            // The query text sits one level down, as `query.query`, and its length is checked
            // after trimming, so "a " counts as one character and is refused.
            const QString testo = args.value(u"query").toMap().value(u"query").toString();
            if (testo.trimmed().size() < 2)
                throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                    QStringLiteral("Scrivi almeno due caratteri da cercare."));
            return risposta(ValueList(cerca(testo)));
        }
        if (path == u"IT-start")
            return risposta(ValueList{base(cercaPerId(args.value(u"id")))});
        if (path == u"IT-advanced")
            return risposta(ValueList{attivita(cercaPerId(args.value(u"id")))});
        if (path == u"IT-full")
            return risposta(ValueList{completa(cercaPerId(args.value(u"id")))});
        if (path == u"IT-pec") {
            const ImpresaDiProva& i = cercaPerId(args.value(u"id"));
            if (i.pec.isEmpty())
                throw FunctionError(QStringLiteral("NOT_FOUND"),
                                    QStringLiteral("404 Not Found: nessuna PEC registrata"));
            return risposta(ValueMap{{"vatCode", i.piva}, {"pec", i.pec}});
        }
        if (path == u"IT-sdicode") {
            const ImpresaDiProva& i = cercaPerId(args.value(u"id"));
            if (i.codiceSdi.isEmpty())
                throw FunctionError(QStringLiteral("NOT_FOUND"),
                                    QStringLiteral("404 Not Found: nessun codice destinatario registrato"));
            return risposta(ValueMap{{"vatCode", i.piva}, {"sdiCode", i.codiceSdi}});
        }
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("path sconosciuto: %1").arg(path));
    });
}
