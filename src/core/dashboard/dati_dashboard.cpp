/*
 * Condenses the year's documents into the few figures the dashboards start from. calcola
 * summarises the raw lists and hands them to daRiepiloghi, which callers that already hold the
 * summaries can use directly. Neither `di` for the register nor the sums filter by year, so the
 * invoices passed in must already be those of `anno`.
 */
#include "core/dashboard/dati_dashboard.h"

RegistroDashboard RegistroDashboard::di(const QList<FatturaDoc>& fatture)
{
    RegistroDashboard r;
    for (const FatturaDoc& f : fatture)
        (f.emessa ? r.emesso : r.ricevuto) += f.imponibile;
    r.emesse = emesseForfettario(fatture);
    return r;
}

DatiDashboard DatiDashboard::calcola(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture,
                                     const QList<Bilancio>& bilanci, int anno)
{
    return daRiepiloghi(IncassiForfettario::di(incassi, anno), RegistroDashboard::di(fatture), bilanci, anno);
}

DatiDashboard DatiDashboard::daRiepiloghi(const std::optional<IncassiForfettario>& incassi,
                                          const RegistroDashboard& registro, const QList<Bilancio>& bilanci, int anno)
{
    DatiDashboard d;
    if (incassi)
        d.ricaviForfettario = ::ricaviForfettario(*incassi, registro.emesse);

    const QString annoTesto = QString::number(anno);
    const Bilancio* bilancio = nullptr;
    for (const Bilancio& b : bilanci) {
        // The year is stored as text, so it is compared trimmed; with two balance sheets for one
        // year the first in the list wins.
        if (b.anno.trimmed() == annoTesto) {
            bilancio = &b;
            break;
        }
    }
    // Revenue and costs each fall back to the register on their own.
    const bool ricaviDaBilancio = bilancio && bilancio->ricavi.value_or(0) > 0;
    // An absent, zero or negative balance figure counts as missing. With ricavi 0 and costi 5000,
    // revenue comes from the register while costs stay 5000.
    d.ricavi = ricaviDaBilancio ? *bilancio->ricavi : registro.emesso;
    d.costi = bilancio && bilancio->costi.value_or(0) > 0 ? *bilancio->costi : registro.ricevuto;
    if (ricaviDaBilancio)
        d.fonte = QStringLiteral("bilancio ") + annoTesto;
    else if (registro.emesso > 0 || registro.ricevuto > 0)
        d.fonte = QStringLiteral("fatture ") + annoTesto;
    return d;
}
