#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/server_clock.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The shared document of the seed, and each account's own switch, which only
// ondaraSyncImposta writes and which the caller reads as app_config/ondara_sync.
const QString kStatoComune = QStringLiteral("app_config/ondara_sync");

QString statoDi(const QString& uid)
{
    return QStringLiteral("ondara_sync/") + uid;
}
// The sandbox source hands the daily receipts of the last days, never before `daData`.
constexpr int kGiorniSandbox = 5;

ValueMap stato(const DocumentStore& documents, const QString& uid)
{
    std::optional<StoredDocument> doc = documents.get(statoDi(uid));
    if (!doc)
        doc = documents.get(kStatoComune);
    return doc ? TypedValue::mappaSemplice(doc->fields) : ValueMap();
}

QDateTime momento(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
}

// A stable amount per day, so the same day always reads the same.
double importoDelGiorno(const QDate& d)
{
    return 35.0 + double((d.toJulianDay() * 37) % 90) + 0.5;
}

} // namespace

// ondaraSyncImposta {attivo}: switches the nightly import of the sandbox receipts
// source; switching it on starts the import from today.
void registerOndaraSyncImposta(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ondaraSyncImposta"), [](FunctionContext& ctx, const Value& data) -> Value {
        const Value attivo = data.toMap().value(u"attivo");
        if (!attivo.isBool())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("Indica se attivare la sincronizzazione."));
        const qint64 micros = ctx.clock.nowMicros();
        ValueMap nuovo = stato(ctx.documents, ctx.uid);
        nuovo.insert(QStringLiteral("attivo"), attivo.toBool());
        if (attivo.toBool() && !nuovo.value(u"daData").isDateTime())
            nuovo.insert(QStringLiteral("daData"), QDateTime(momento(micros).date(), QTime(0, 0), Qt::UTC));
        nuovo.insert(QStringLiteral("sandbox"), true);
        const QString path = statoDi(ctx.uid);
        StoredDocument doc = ctx.documents.get(path).value_or(StoredDocument{path, {}, micros, micros});
        doc.fields = TypedValue::campi(nuovo);
        doc.updateMicros = micros;
        ctx.documents.put(doc);
        qInfo().noquote() << "[functions] ondaraSyncImposta:" << (attivo.toBool() ? "on" : "off") << "by" << ctx.uid;
        return ValueMap{{"attivo", attivo.toBool()}};
    });
}

// ondaraSyncOra: the sandbox source's daily receipts into the caller's
// collections, one per day under a fixed id, so only days not yet imported count;
// `scritti` names those written, for the caller's copy of the collections.
void registerOndaraSyncOra(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ondaraSyncOra"), [](FunctionContext& ctx, const Value&) -> Value {
        const ValueMap s = stato(ctx.documents, ctx.uid);
        if (!s.value(u"attivo").isBool() || !s.value(u"attivo").toBool())
            return ValueMap{{"disattivato", true}, {"importati", qint64(0)}, {"scritti", ValueMap()}};
        const QDate oggi = momento(ctx.clock.nowMicros()).date();
        const Value daData = s.value(u"daData");
        const QDate dal = daData.isDateTime() ? daData.toDateTime().toUTC().date() : oggi;
        qint64 importati = 0;
        ValueList scritti;
        for (int i = kGiorniSandbox - 1; i >= 0; --i) {
            const QDate giorno = oggi.addDays(-i);
            if (giorno < dal || giorno.year() != oggi.year())
                continue;
            const QString id = QStringLiteral("ondara_") + giorno.toString(QStringLiteral("yyyyMMdd"));
            const QString path = QStringLiteral("users/%1/incassi/%2").arg(ctx.uid, id);
            if (ctx.documents.get(path))
                continue;
            const qint64 micros = ctx.clock.nowMicros();
            ValueMap m;
            m.append(QStringLiteral("importo"), importoDelGiorno(giorno));
            m.append(QStringLiteral("fonte"), QStringLiteral("Corrispettivi Vending Machine"));
            m.append(QStringLiteral("data"), QDateTime(giorno, QTime(23, 0), Qt::UTC));
            m.append(QStringLiteral("descrizione"), QStringLiteral("Corrispettivi del giorno (sorgente di prova)"));
            m.append(QStringLiteral("numeroFattura"), Value());
            m.append(QStringLiteral("importatoSdi"), false);
            m.append(QStringLiteral("origine"), QStringLiteral("ondara"));
            m.append(QStringLiteral("createdAt"), momento(micros));
            ctx.documents.put(StoredDocument{path, TypedValue::campi(m), micros, micros});
            scritti.append(id);
            ++importati;
        }
        qInfo().noquote()
            << QStringLiteral("[functions] ondaraSyncOra: %1 sandbox receipts for %2").arg(importati).arg(ctx.uid);
        return ValueMap{{"importati", importati}, {"sandbox", true}, {"scritti", ValueMap{{"incassi", scritti}}}};
    });
}
