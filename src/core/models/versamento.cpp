/*
 * Converts a tax-fund saving between its stored map and Versamento, and adds up a list of savings.
 * The two directions are not mirror images: fromDoc takes the id from its own argument and sets
 * dataNota, and toMap writes neither of them.
 */
#include "core/models/versamento.h"

#include "core/models/data_ignota.h"
#include "core/money.h"

namespace DestinazioneVersamentoX {

QString etichetta(DestinazioneVersamento d)
{
    switch (d) {
    case DestinazioneVersamento::imposte:
        return QStringLiteral("Imposte");
    case DestinazioneVersamento::contributi:
        return QStringLiteral("Contributi");
    case DestinazioneVersamento::generico:
        break;
    }
    return QStringLiteral("Non lo so / entrambe");
}

} // namespace DestinazioneVersamentoX

std::optional<DestinazioneVersamento> Versamento::destinazioneDa(const std::optional<QString>& testo)
{
    if (testo == u"imposte")
        return DestinazioneVersamento::imposte;
    if (testo == u"contributi")
        return DestinazioneVersamento::contributi;
    // Accepted on reading although toMap leaves this value out.
    if (testo == u"generico")
        return DestinazioneVersamento::generico;
    return std::nullopt;
}

Versamento Versamento::fromDoc(const QString& id, const ValueMap& m)
{
    Versamento v;
    v.id = id;
    v.importo = m.value(u"importo").toDouble(0);
    const Value data = m.value(u"data");
    // Kept beside the date so that callers can tell a real one from the dataIgnota put in its
    // place.
    v.dataNota = data.isTimestamp() || data.isDateTime();
    v.data = v.dataNota ? data.toDateTime() : dataIgnota();
    const Value nota = m.value(u"nota");
    if (nota.isString())
        v.nota = nota.toString();
    const Value destinazione = m.value(u"destinazione");
    // A value that is not text is treated like an unknown text: no destination, which
    // destinazioneEffettiva turns into generico.
    v.destinazione = destinazioneDa(destinazione.isString() ? std::optional<QString>(destinazione.toString())
                                                            : std::nullopt);
    return v;
}

ValueMap Versamento::toMap() const
{
    ValueMap m;
    m.reserve(5);
    m.append(QStringLiteral("importo"), importo);
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    // An empty note is left out, so it reads back as none and the two savings then compare
    // unequal.
    if (nota && !nota->isEmpty())
        m.append(QStringLiteral("nota"), *nota);
    // With generico or no destination the key is left out; both read back as none.
    if (destinazione == DestinazioneVersamento::imposte)
        m.append(QStringLiteral("destinazione"), QStringLiteral("imposte"));
    else if (destinazione == DestinazioneVersamento::contributi)
        m.append(QStringLiteral("destinazione"), QStringLiteral("contributi"));
    // Added on every call; fromDoc does not read it.
    m.append(QStringLiteral("creatoIl"), RestServerTime{});
    return m;
}

double Versamento::totale(const QList<Versamento>& versamenti)
{
    return Money::sommaImporti(versamenti);
}
