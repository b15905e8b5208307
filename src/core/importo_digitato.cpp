/*
 * Reads typed text as numbers: a plain decimal reading, and an amount reading left to
 * bvImportoLetto, which leggi() then narrows to positive values.
 */
#include "core/importo_digitato.h"

#include "core/bv_importo.h"

#include <cmath>

namespace ImportoDigitato {

std::optional<double> numero(const QString& testo)
{
    QString t = testo.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> importo(const QString& testo)
{
    QString t = testo;
    t.remove(QChar(0x20AC));
    if (t.trimmed().isEmpty())
        return std::nullopt;
    return bvImportoLetto(t);
}

std::optional<double> leggi(const QString& testo)
{
    const std::optional<double> v = importo(testo);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

QString messaggioNonLeggibile()
{
    return QStringLiteral("Importo non valido: scrivilo in cifre, per esempio 1.200,50.");
}

} // namespace ImportoDigitato
