/*
 * Asks the companyLookup function about companies, by VAT number or by free text, and turns its
 * loosely shaped answers into CompanyResult. Requests go through chiama, which bounds the wait and
 * turns failures into a CompanyException with a message for the user. perPiva reads the main
 * record, then fills a missing PEC and recipient code from two side lookups that may fail without
 * spoiling it. cercaPiva takes typed input: it checks the digits, tries datiAttivita when
 * activities are wanted, falls back on perPiva and returns errors as text. The service keeps no
 * state between calls.
 */
#include "services/anagrafica/company_service.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "core/rules/cifre.h"
#include "services/comuni/entro_il_tempo.h"

#include <QDebug>

namespace {

using namespace std::chrono_literals;
constexpr auto kAttesa = 30s;
const QString kTimeout = QStringLiteral("Il registro imprese non ha risposto in tempo. Riprova.");

QString testoDi(const std::exception& e)
{
    // The code is added to the text because messaggioPer searches for words such as
    // "unauthenticated", which may be present only there.
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e))
        return f->toString() + u' ' + f->code().value_or(QString());
    return errorText(e);
}

// One call of companyLookup; every failure becomes a CompanyException.
QCoro::Task<ValueMap> chiama(ValueMap args)
{
    std::optional<Value> risposta;
    try {
        // The same limit goes to the call and to the wait around it; an empty result is treated
        // below as time run out.
        risposta = co_await EntroIlTempo::attendi(callFn(QStringLiteral("companyLookup"), args, kAttesa), kAttesa);
    } catch (const CompanyException&) {
        // Rethrown as it is because its text is already meant for the user. Passed through
        // messaggioPer, a message such as the one on exhausted credit would match no test and
        // become the generic one.
        throw;
    } catch (const std::exception& e) {
        throw CompanyException(CompanyService::messaggioPer(testoDi(e)));
    }
    if (!risposta)
        throw CompanyException(kTimeout);
    // This text matches none of the tests in messaggioPer, so the user sees the generic "Ricerca
    // non riuscita" message.
    if (!risposta->isMap())
        throw CompanyException(CompanyService::messaggioPer(QStringLiteral("risposta non riconosciuta")));
    co_return risposta->toMap();
}

// The argument maps are built outside the coroutines: g++ 12 miscompiles braced lists there.
ValueMap argomenti(const QString& path, const QString& piva)
{
    return ValueMap{{"path", path}, {"id", piva}};
}

ValueMap argomentiRicerca(const QString& testo)
{
    return ValueMap{{"path", QStringLiteral("IT-search")}, {"query", ValueMap{{"query", testo}}}};
}

// The order is the priority: campo returns the first key with text, so "pec" wins over the looser
// "address".
QStringList chiaviPec()
{
    return {QStringLiteral("pec"), QStringLiteral("certifiedEmail"), QStringLiteral("digitalAddress"),
            QStringLiteral("address")};
}

QStringList chiaviSdi()
{
    // The general names "code" and "value" come last, so they count only when no specific key has
    // text.
    return {QStringLiteral("sdiCode"),   QStringLiteral("sdi"),  QStringLiteral("recipientCode"),
            QStringLiteral("codiceSdi"), QStringLiteral("code"), QStringLiteral("value")};
}

QStringList percorsiAttivita()
{
    return {QStringLiteral("IT-advanced"), QStringLiteral("IT-full")};
}

bool parlaDiAttivita(const ValueMap& dati)
{
    // Only the names of the top-level keys are examined, not their values or nested maps.
    // Lower-casing lets "atecoClassification" match "ateco", and word stems such as "activit"
    // cover both "activity" and "activities".
    const QString chiavi = dati.keys().join(u' ').toLower();
    for (const char* w : {"ateco", "nace", "activit", "attivit", "classification"}) {
        if (chiavi.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

ValueList listaDiRicerca(const Value& data)
{
    if (data.isList())
        return data.toList();
    if (data.isMap()) {
        // The first of these names with a non-null value decides, and the later ones are not
        // looked at.
        for (const char* k : {"data", "companies", "result"}) {
            const Value v = data.toMap().value(QString::fromLatin1(k));
            if (!v.isNull())
                return v.toList();
        }
    }
    return {};
}

// The service's answer under `data`: a map holding a non-null `data` of its own
// stands for that inner one; of a list, the first element that `prendi` accepts.
template <typename Pred> Value interno(Value data, Pred prendi)
{
    // Only one level is unwrapped. Given {"data": [null, {"pec": "x"}]}, the list is taken out
    // here and the loop below returns the map, if the predicate accepts maps.
    if (data.isMap() && !data.toMap().value(u"data").isNull())
        data = data.toMap().value(u"data");
    if (!data.isList())
        return data;
    for (const Value& v : data.toList()) {
        if (prendi(v))
            return v;
    }
    // A list with no accepted element, an empty one included, gives null, which callers read as no
    // data.
    return Value();
}

std::optional<ValueMap> sbuccia(const Value& data)
{
    // An empty map still counts as a map here, which is why callers also test isEmpty().
    const Value v = interno(data, [](const Value& e) { return e.isMap(); });
    if (v.isMap())
        return v.toMap();
    return std::nullopt;
}

// A secondary lookup (PEC, recipient code): never fails.
QCoro::Task<std::optional<QString>> campo(QString path, QString piva, QStringList chiavi, bool emailLike)
{
    try {
        const ValueMap risposta = co_await chiama(argomenti(path, piva));
        // Any non-null element is accepted, not just maps as in sbuccia, because these answers may
        // be a bare string.
        const Value data = interno(risposta.value(u"data"), [](const Value& e) { return !e.isNull(); });
        if (data.isString()) {
            const QString t = data.toString().trimmed();
            co_return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
        }
        if (!data.isMap())
            co_return std::nullopt;
        const ValueMap m = data.toMap();
        for (const QString& k : chiavi) {
            const Value v = m.value(k);
            if (!v.isNull() && !v.textForm().trimmed().isEmpty())
                co_return v.textForm().trimmed();
        }
        // Last resort for the PEC: with no known key filled, the first value containing "@" is
        // taken, whatever its key. A recipient code has no such telltale sign, so its lookup
        // passes false.
        if (emailLike) {
            for (const auto& [k, v] : m) {
                if (!v.isNull() && v.textForm().contains(u'@'))
                    co_return v.textForm().trimmed();
            }
        }
    } catch (const std::exception& e) {
        // The failure is logged and becomes none, so perPiva can still return the main record.
        qDebug().noquote() << "[company]" << path << "non disponibile: " + errorText(e);
    }
    co_return std::nullopt;
}

bool vuoto(const Value& v)
{
    return v.isNull() || v.textForm().isEmpty();
}

// Built outside the coroutine, as the argument maps are.
EsitoPerPiva esito(std::optional<CompanyResult> impresa, QString errore = QString())
{
    EsitoPerPiva e;
    e.impresa = std::move(impresa);
    e.errore = std::move(errore);
    return e;
}

} // namespace

CompanyService& CompanyService::instance()
{
    static CompanyService service;
    return service;
}

QString CompanyService::messaggioPer(const QString& t)
{
    // The first match wins, so the order matters: a text holding both "404" and "INTERNAL" gives
    // the not-found message. The search is by substring and case-sensitive, hence both spellings
    // of "internal" further down.
    if (t.contains(u"TimeoutException"))
        return kTimeout;
    if (t.contains(u"unauthenticated"))
        return QStringLiteral("Sessione scaduta: rientra.");
    if (t.contains(u"resource-exhausted") || t.contains(u"402"))
        return QStringLiteral("Credito esaurito sul servizio dati imprese.");
    if (t.contains(u"permission-denied") || t.contains(u"406"))
        return QStringLiteral("Questo servizio non è attivo sul nostro account.");
    if (t.contains(u"404") || t.contains(u"not found"))
        return QStringLiteral("Nessuna impresa trovata con questi dati. Controlla la P.IVA, o compila i campi a mano.");
    // NetworkException is this client's SocketException.
    if (t.contains(u"unavailable") || t.contains(u"SocketException") || t.contains(u"NetworkException"))
        return QStringLiteral("Connessione assente: non riesco a raggiungere il registro.");
    if (t.contains(u"INTERNAL") || t.contains(u"internal"))
        return QStringLiteral("Il registro imprese non ha saputo rispondere per questi dati. Se la P.IVA è estera, qui "
                              "non c'è: è il registro italiano.");
    return QStringLiteral("Ricerca non riuscita. Riprova fra poco.");
}

QCoro::Task<std::optional<CompanyResult>> CompanyService::perPiva(QString piva)
{
    // A failure of this main lookup is not caught here: the CompanyException reaches the caller,
    // and none is kept for a register that has no data.
    const ValueMap risposta = co_await chiama(argomenti(QStringLiteral("IT-start"), piva));
    std::optional<ValueMap> dati = sbuccia(risposta.value(u"data"));
    // Leaving here also spares the two side lookups for a company that wasn't found.
    if (!dati || dati->isEmpty())
        co_return std::nullopt;
    // The two secondary lookups run together.
    auto pecTask = campo(QStringLiteral("IT-pec"), piva, chiaviPec(), true);
    auto sdiTask = campo(QStringLiteral("IT-sdicode"), piva, chiaviSdi(), false);
    // QCoro tasks start when they are created, so both requests are already under way before this
    // first wait. Awaiting each call as it is made would run them one after the other.
    const std::optional<QString> pec = co_await std::move(pecTask);
    const std::optional<QString> sdi = co_await std::move(sdiTask);
    // What the main record already holds wins; the side lookup only fills a gap. The values go in
    // before fromMap, which then sees one complete map.
    if (pec && vuoto(dati->value(u"pec")))
        dati->insert(QStringLiteral("pec"), *pec);
    if (sdi && vuoto(dati->value(u"sdiCode")))
        dati->insert(QStringLiteral("sdiCode"), *sdi);
    co_return CompanyResult::fromMap(*dati);
}

std::optional<QString> CompanyService::richiestaPiva(const QString& scritta)
{
    // The digits are counted, not the characters typed: "IT 0123456789" has 10 and gets the
    // prompt. It is only a minimum, with no upper limit and no check digit test.
    if (soloCifre(scritta).size() < 11)
        return QStringLiteral("Scrivi prima la partita IVA (11 cifre).");
    return std::nullopt;
}

QCoro::Task<EsitoPerPiva> CompanyService::cercaPiva(QString scritta, DettaglioImpresa dettaglio)
{
    // The prompt travels in the same field as the errors, so the caller has one text to show.
    if (const std::optional<QString> richiesta = richiestaPiva(scritta))
        co_return esito(std::nullopt, *richiesta);
    const QString cifre = soloCifre(scritta);
    try {
        // The activity paths answer with the register data too; the plain look-up is their fallback.
        if (dettaglio == DettaglioImpresa::attivita) {
            // datiAttivita handles its own failures, so trouble on the richer paths ends in the
            // plain lookup below and not in an error.
            if (const std::optional<ValueMap> dati = co_await datiAttivita(cifre))
                co_return esito(CompanyResult::fromMap(*dati));
        }
        // Nothing found leaves both fields empty, while a failure fills errore; that is how the
        // caller tells the two apart.
        co_return esito(co_await perPiva(cifre));
    } catch (const std::exception& e) {
        qInfo().noquote() << "[company] lookup from the VAT number failed:" << errorText(e);
        co_return esito(std::nullopt, QStringLiteral("Ricerca non riuscita: ") + errorText(e));
    }
}

QCoro::Task<QList<CompanyResult>> CompanyService::cerca(QString testo)
{
    // Unlike cercaPiva, this lets the CompanyException through, so callers must handle it. An
    // empty list means no results.
    const ValueMap risposta = co_await chiama(argomentiRicerca(testo));
    const ValueList lista = listaDiRicerca(risposta.value(u"data"));
    QList<CompanyResult> out;
    for (const Value& v : lista) {
        // Elements that aren't maps are skipped, so one odd entry doesn't cost the rest of the
        // list.
        if (v.isMap())
            out << CompanyResult::fromMap(v.toMap());
    }
    co_return out;
}

QCoro::Task<std::optional<ValueMap>> CompanyService::datiAttivita(QString piva)
{
    for (const QString& path : percorsiAttivita()) {
        // The try is inside the loop so that a failure on "IT-advanced" still leaves "IT-full" to
        // be tried.
        try {
            const ValueMap risposta = co_await chiama(argomenti(path, piva));
            const std::optional<ValueMap> dati = sbuccia(risposta.value(u"data"));
            if (!dati || dati->isEmpty())
                continue;
            // An "IT-advanced" answer counts only if its keys mention activities, otherwise the
            // next path is asked. "IT-full" is the last one, so any non-empty map from it is
            // accepted.
            if (path == u"IT-full" || parlaDiAttivita(*dati))
                co_return dati;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[company]" << path << "non disponibile: " + errorText(e);
        }
    }
    co_return std::nullopt;
}
