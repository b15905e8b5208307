#pragma once

#include "backend/rest_backend.h"
#include "core/models/elenco_anno.h"
#include "core/models/record_type_error.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QCoroTask>

// What the yearly registers (invoices, collections) share: the user's
// collection path and the load of one calendar year.
namespace RegistroAnnuale {

// users/{uid}/{rest}; signed out it throws the session error the REST client would.
QString percorso(const QString& rest);
// users/{uid}/{collezione}/*: every document of the collection, for the news of a
// server function's writes there, which are not known one by one.
QString ogniDocumento(const QString& collezione);
// An entry of users/{uid}/{collezione}: added under a fresh id (given back),
// merged into, or deleted (an entry gone already is fine).
QCoro::Task<QString> aggiungi(QString collezione, ValueMap dati);
QCoro::Task<> aggiorna(QString collezione, QString id, ValueMap dati);
QCoro::Task<> elimina(QString collezione, QString id);
// `data` from local midnight of 1 January to that of the next year, newest first.
QCoro::Task<QList<ValueMap>> righeAnno(QString collezione, int anno);

// Each row `tiene` keeps read with `leggi(id, row)`; a row of the wrong shape is logged by id and
// counted, never the whole year. The rows left out are neither read nor counted.
template <typename T, typename F, typename P>
ElencoAnno<T> leggiRighe(const QList<ValueMap>& righe, F leggi, const char* area, P tiene)
{
    ElencoAnno<T> out;
    out.voci.reserve(righe.size());
    for (const ValueMap& r : righe) {
        if (!tiene(r))
            continue;
        const QString id = r.value(u"id").toString();
        try {
            out.voci.append(leggi(id, r));
        } catch (const RecordTypeError& e) {
            ++out.scartati;
            qDebug().noquote() << area << "documento" << id << "non leggibile, lasciato fuori:" << e.message();
        }
    }
    return out;
}

template <typename T, typename F> ElencoAnno<T> leggiRighe(const QList<ValueMap>& righe, F leggi, const char* area)
{
    return leggiRighe<T>(righe, leggi, area, [](const ValueMap&) { return true; });
}

} // namespace RegistroAnnuale
