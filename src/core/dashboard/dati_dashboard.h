#pragma once

#include "core/models/bilancio.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"
#include "core/rules/ricavi_forfettario.h"

#include <QList>
#include <QString>

#include <optional>

// What the home page keeps of the year's register: the issued and received
// taxable amounts summed, and the issued entries as the flat-rate revenue reads them.
struct RegistroDashboard
{
    double emesso = 0;
    double ricevuto = 0;
    QList<EmessaForfettario> emesse;

    static RegistroDashboard di(const QList<FatturaDoc>& fatture);
};

// The year's figures the home page hands its dashboard: the flat-rate revenue,
// and revenue and costs for the ordinary and company dashboards, from the
// year's balance sheet when it has them, else from the invoice register.
struct DatiDashboard
{
    double ricaviForfettario = 0;
    double ricavi = 0;
    double costi = 0;
    std::optional<QString> fonte; // "bilancio <year>", "fatture <year>" or none

    static DatiDashboard calcola(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture,
                                 const QList<Bilancio>& bilanci, int anno);
    // Without the collections (a profile that is not flat-rate reads none) the flat-rate revenue is 0.
    static DatiDashboard daRiepiloghi(const std::optional<IncassiForfettario>& incassi,
                                      const RegistroDashboard& registro, const QList<Bilancio>& bilanci, int anno);
};
