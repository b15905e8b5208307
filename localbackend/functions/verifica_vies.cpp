/*
 * Adds one handler to the registry, which turns a country code and a VAT number into a verdict
 * map. Input passes three gates in order: both values filled in, country in the format table,
 * cleaned number matching that country's pattern. Failing a gate throws FunctionError, while an
 * unregistered number is a normal result with valido false.
 */
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/imprese_di_prova.h"
#include "localbackend/rfc3339.h"
#include "localbackend/server_clock.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The number formats VIES accepts, country by country (Greece is EL).
const QHash<QString, QString>& formati()
{
    // Patterns carry no anchors: the caller adds them. The static table gives every call the same
    // object, so an iterator from one call can be compared with cend() from another.
    static const QHash<QString, QString> f = {
        {"AT", "U[0-9]{8}"},
        {"BE", "[01][0-9]{9}"},
        {"BG", "[0-9]{9,10}"},
        {"CY", "[0-9]{8}[A-Z]"},
        {"CZ", "[0-9]{8,10}"},
        {"DE", "[0-9]{9}"},
        {"DK", "[0-9]{8}"},
        {"EE", "[0-9]{9}"},
        {"EL", "[0-9]{9}"},
        {"ES", "[A-Z0-9][0-9]{7}[A-Z0-9]"},
        {"FI", "[0-9]{8}"},
        {"FR", "[A-HJ-NP-Z0-9]{2}[0-9]{9}"},
        {"HR", "[0-9]{11}"},
        {"HU", "[0-9]{8}"},
        {"IE", "[0-9][A-Z0-9+*][0-9]{5}[A-Z]{1,2}"},
        {"IT", "[0-9]{11}"},
        {"LT", "[0-9]{9}|[0-9]{12}"},
        {"LU", "[0-9]{8}"},
        {"LV", "[0-9]{11}"},
        {"MT", "[0-9]{8}"},
        {"NL", "[0-9]{9}B[0-9]{2}"},
        {"PL", "[0-9]{10}"},
        {"PT", "[0-9]{9}"},
        {"RO", "[0-9]{2,10}"},
        {"SE", "[0-9]{12}"},
        {"SI", "[0-9]{8}"},
        {"SK", "[0-9]{10}"},
    };
    return f;
}

// Separators go before the prefix test, so a leading space or a split code cannot hide the prefix:
// " it 012.345.678-90" becomes "IT01234567890", then "01234567890".
QString pulisci(QString numero, const QString& paese)
{
    numero = numero.toUpper();
    numero.remove(QRegularExpression(QStringLiteral("[\\s.\\-]")));
    if (numero.startsWith(paese))
        numero = numero.mid(paese.size());
    return numero;
}

} // namespace

// verificaVies, as a sandbox: no call to the EU register. The country must be a
// VIES member and the number must have that country's format; a well-formed
// number counts as registered, except one made only of zeros (the sandbox's
// "not registered" case). The name and address are given for the fictional
// companies of the local register.
void registerVerificaVies(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("verificaVies"), [](FunctionContext& ctx, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString paese = args.value(u"paese").toString().trimmed().toUpper();
        if (paese.isEmpty() || args.value(u"partitaIva").toString().trimmed().isEmpty())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("Servono il paese e la partita IVA da verificare."));
        const auto formato = formati().constFind(paese);
        // GR gets its own message because Greece is keyed as EL.
        if (formato == formati().cend())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                paese == u"GR" ? QStringLiteral("Per la Grecia VIES usa il codice EL, non GR.")
                                               : QStringLiteral("%1 non fa parte del sistema VIES.").arg(paese));
        const QString numero = pulisci(args.value(u"partitaIva").toString(), paese);
        // The group makes both anchors cover every alternative. Without it, LT's "9 digits or 12
        // digits" would accept ten digits, since only the first branch would be tied to the start.
        const QRegularExpression re(QStringLiteral("^(?:%1)$").arg(*formato));
        if (!re.match(numero).hasMatch())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("La partita IVA %1 non ha il formato di %2.").arg(numero, paese));

        static const QRegularExpression soloZeri(QStringLiteral("^0+$"));
        const bool valido = !soloZeri.match(numero).hasMatch();
        // Looked up for IT alone: HR and LV numbers also have 11 digits and could otherwise pick
        // up an Italian company's name.
        const ImpresaDiProva* impresa = paese == u"IT" ? impresaPerPiva(numero) : nullptr;
        return ValueMap{{"valido", valido},
                        {"denominazione", valido && impresa ? impresa->denominazione : QString()},
                        {"indirizzo", valido && impresa ? indirizzoCompleto(*impresa) : QString()},
                        {"paese", paese},
                        {"partitaIva", numero},
                        {"verificatoIl", Rfc3339::format(ctx.clock.nowMicros())},
                        {"daCache", false}};
    });
}
