#include "core/dashboard/dati_dashboard.h"

#include "core/rules/ricavi_forfettario.h"

DatiDashboard DatiDashboard::calcola(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture,
                                     const QList<Bilancio>& bilanci, int anno)
{
    DatiDashboard d;
    d.ricaviForfettario = ::ricaviForfettario(incassi, fatture, anno);
    double emesso = 0;
    double ricevuto = 0;
    for (const FatturaDoc& f : fatture)
        (f.emessa ? emesso : ricevuto) += f.imponibile;

    const QString annoTesto = QString::number(anno);
    const Bilancio* bilancio = nullptr;
    for (const Bilancio& b : bilanci) {
        if (b.anno.trimmed() == annoTesto) {
            bilancio = &b;
            break;
        }
    }
    // Revenue and costs each fall back to the register on their own.
    const bool ricaviDaBilancio = bilancio && bilancio->ricavi.value_or(0) > 0;
    d.ricavi = ricaviDaBilancio ? *bilancio->ricavi : emesso;
    d.costi = bilancio && bilancio->costi.value_or(0) > 0 ? *bilancio->costi : ricevuto;
    if (ricaviDaBilancio)
        d.fonte = QStringLiteral("bilancio ") + annoTesto;
    else if (emesso > 0 || ricevuto > 0)
        d.fonte = QStringLiteral("fatture ") + annoTesto;
    return d;
}
