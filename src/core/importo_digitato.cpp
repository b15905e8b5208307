#include "core/importo_digitato.h"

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

std::optional<double> leggi(const QString& testo)
{
    QString t = testo;
    t.remove(QChar(0x20AC));
    const std::optional<double> v = numero(t);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

} // namespace ImportoDigitato
