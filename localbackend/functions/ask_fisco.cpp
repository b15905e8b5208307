#include "localbackend/functions/commercialista.h"
#include "localbackend/functions/function_registry.h"

#include <QDebug>
#include <QStringList>

namespace {

// Numbers, flags and nested values printed too, not only texts; a fraction as a person writes it.
QString valoreInBreve(const Value& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.textForm();
}

// The context's entries as "key: value", in the order they came.
QString contestoInBreve(const ValueMap& contesto)
{
    QStringList voci;
    for (const auto& [k, v] : contesto) {
        if (k != u"sandboxErrore")
            voci << k + QStringLiteral(": ") + valoreInBreve(v);
    }
    return voci.isEmpty() ? QStringLiteral("nessuno") : voci.join(QStringLiteral(", "));
}

} // namespace

// askFisco: no AI service is reached from here, so the answer says so and
// repeats what it was given. A context entry `sandboxErrore` holding a status
// ("UNAVAILABLE", "INTERNAL", ...) makes the call fail with it instead.
void registerAskFisco(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("askFisco"), [](FunctionContext& ctx, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString domanda = args.value(u"domanda").toString().trimmed();
        const ValueMap contesto = args.value(u"contesto").toMap();
        const qsizetype storico = args.value(u"storico").toList().size();
        if (domanda.isEmpty())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Manca la domanda."));
        const QString guasto = contesto.value(u"sandboxErrore").toString().trimmed();
        if (!guasto.isEmpty()) {
            qInfo().noquote() << "[functions] askFisco: sandbox failure" << guasto << "for" << ctx.uid;
            throw FunctionError(guasto.toUpper(), QStringLiteral("Assistente della sandbox locale non disponibile."));
        }
        qInfo().noquote() << "[functions] askFisco: sandbox answer for" << ctx.uid;
        return ValueMap{{"risposta", QStringLiteral("Risposta della sandbox locale: questo backend non è collegato a "
                                                    "nessun servizio di intelligenza artificiale.\n\nHai chiesto: «%1»"
                                                    "\nDati ricevuti: %2.\nMessaggi nella conversazione: %3.")
                                         .arg(domanda, contestoInBreve(contesto))
                                         .arg(storico)}};
    });
}
