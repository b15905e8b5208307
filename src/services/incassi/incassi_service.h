#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/incasso.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

// The collections register, users/{uid}/incassi. Holds no state; the user id is read at every call.
class IncassiService
{
public:
    static IncassiService& instance();

    // The year's collections, newest first; one that does not read is left out and counted.
    std::unique_ptr<LiveStream<ElencoAnno<Incasso>>> watchAnno(int anno);
    QCoro::Task<QString> add(Incasso incasso);
    // Merge: createdAt and the cost centre stay.
    QCoro::Task<> update(QString id, Incasso incasso);
    QCoro::Task<> remove(QString id);
    // Whether the year already holds a collection with this invoice number (trimmed, not blank).
    QCoro::Task<bool> esisteNumero(int anno, QString numeroFattura);

    static double totale(const QList<Incasso>& incassi) { return Incasso::totale(incassi); }

private:
    IncassiService() = default;
};
