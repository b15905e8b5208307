#pragma once

#include "core/models/acconto.h"
#include "core/value.h"

#include <QString>

#include <optional>
#include <vector>

// What items of the payment side read together keep of their records beyond
// small plain values: texts, the payload and the partial payments, one row an
// item, all the payments in one array. Shared by every item of one read, so an
// item copies and drops with one count on it instead of one on each text.
struct TestiScadenze
{
    struct Riga
    {
        QString id;
        std::optional<QString> numero;
        QString tipoDocumento = QStringLiteral("TD01");
        QString controparte;
        std::optional<QString> contropartePiva;
        std::optional<QString> sdiStatus;
        std::optional<ValueMap> payload;
        qint32 primoAcconto = 0; // this row's payments are acconti[primoAcconto, fineAcconti)
        qint32 fineAcconti = 0;
    };

    std::vector<Riga> righe;
    std::vector<Acconto> acconti;
};
