#pragma once

#include "core/models/bilancio.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"

#include <QList>
#include <QString>

#include <optional>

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
};
