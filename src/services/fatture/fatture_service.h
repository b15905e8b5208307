#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

// The invoice register, users/{uid}/fatture: issued and received entries, the
// ledger the tax side works from. Holds no state; the user id is read at every call.
class FattureService
{
public:
    static FattureService& instance();

    // The year's entries, newest first; an entry that does not read is left out and counted.
    std::unique_ptr<LiveStream<ElencoAnno<FatturaDoc>>> watchAnno(int anno);
    QCoro::Task<QString> add(FatturaDoc entry);
    // Merge: payment state, cost centre and the backend's keys stay.
    QCoro::Task<> update(QString id, FatturaDoc entry);
    QCoro::Task<> remove(QString id);
    // False on any failure of the read too.
    QCoro::Task<bool> esiste(QString id);
    // One entry per issued record in force, written one after the other; gives how many.
    QCoro::Task<int> ricostruisciDaEmesse(QList<ValueMap> emesse);

    static QString idEmessa(const QDateTime& data, const QString& numero,
                            const QString& tipoDocumento = QStringLiteral("TD01"))
    {
        return FatturaDoc::idEmessa(data, numero, tipoDocumento);
    }
    static double ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno);

private:
    FattureService() = default;
};
