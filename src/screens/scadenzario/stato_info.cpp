#include "screens/scadenzario/stato_info.h"

#include "core/euro_format.h"
#include "theme/bv_colors.h"

#include <QLocale>

namespace {

QString data(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

QString giorni(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" giorno") : QStringLiteral(" giorni"));
}

} // namespace

StatoInfo StatoInfo::di(const ScadenzaFattura& s, const QDate& oggi)
{
    const bool emessa = s.fonte == FonteScadenza::emessa;
    switch (s.stato(oggi)) {
    case StatoScadenza::pagata: {
        QString t = emessa ? QStringLiteral("Incassata") : QStringLiteral("Pagata");
        if (s.dataPagamento && s.dataPagamento->isValid())
            t += QStringLiteral(" il ") + data(*s.dataPagamento);
        return {t, BvColors::green, QStringLiteral("check_circle")};
    }
    case StatoScadenza::parziale:
        return {QStringLiteral("Acconto ") + euro2(s.totaleAcconti()) + QStringLiteral(" · resta ") +
                    euro2(s.residuo()) + QStringLiteral(" entro ") + data(s.scadenza),
                BvColors::pink, QStringLiteral("savings")};
    case StatoScadenza::scaduta: {
        const int n = -s.giorni(oggi);
        const QString t = s.parziale() ? QString(QStringLiteral("Scaduta da ") + giorni(n) +
                                                 QStringLiteral(" · resta ") + euro2(s.residuo()))
                                       : QStringLiteral("Scaduta da ") + giorni(n) + QStringLiteral(" (") +
                                             data(s.scadenza) + QStringLiteral(")");
        return {t, BvColors::red, QStringLiteral("warning")};
    }
    case StatoScadenza::oggi:
        return {QStringLiteral("Scade oggi"), BvColors::amber, QStringLiteral("today")};
    case StatoScadenza::inArrivo:
        return {QStringLiteral("Scade tra ") + giorni(s.giorni(oggi)) + QStringLiteral(" (") + data(s.scadenza) + u')',
                BvColors::amber, QStringLiteral("schedule")};
    case StatoScadenza::stornata:
        return {s.testoStornata(true), BvColors::lavender, QStringLiteral("undo")};
    case StatoScadenza::futura:
        break;
    }
    return {QStringLiteral("Scadenza ") + data(s.scadenza), bvAlpha(BvColors::white, 0.78), QStringLiteral("event")};
}
