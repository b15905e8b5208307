#include "core/importo_digitato.h"

#include <cmath>

namespace ImportoDigitato {

std::optional<double> leggi(const QString& testo)
{
    QString t = testo;
    t.replace(u',', u'.');
    t.remove(QChar(0x20AC));
    t = t.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

} // namespace ImportoDigitato
