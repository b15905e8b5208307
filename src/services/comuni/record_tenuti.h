#pragma once

#include "core/models/elenco_anno.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/registro_annuale.h"

#include <QLatin1String>
#include <QString>
#include <QCoroFuture>
#include <QCoroTask>

#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <typeinfo>

// What a service derives from a held collection (a year's decoded records), made once per
// held version of it and shared: till its rows change, every ask after the first copies no
// row and decodes none, and what it gives shares the kept lists. A collection not held is
// derived at each ask.
namespace RecordTenuti {

namespace detail {

template <typename T> struct Tenuto
{
    QList<quint64> versioni; // of each collection after the first, when it was made
    T valore;
};

} // namespace detail

// What `fai` (a callable giving a QCoro::Task<T>) derives from `collezioni` (the first one
// keeps it), kept under `chiave` while none of them changes.
template <typename T, typename F> QCoro::Task<T> di(QStringList collezioni, QString chiave, F fai)
{
    const bool tenute = std::all_of(collezioni.cbegin(), collezioni.cend(), &AnnoTenuto::tiene);
    if (!tenute || collezioni.isEmpty()) {
        QCoro::Task<T> fatto = fai();
        co_return co_await std::move(fatto);
    }
    AnnoTenuto& tenuto = AnnoTenuto::instance();
    // Two kinds under one name would read each other's bytes.
    const QString nome = chiave + u'|' + QLatin1String(typeid(T).name());
    const QString prima = collezioni.first();
    QList<quint64> altre;
    for (qsizetype i = 1; i < collezioni.size(); ++i)
        altre.append(co_await tenuto.versione(collezioni.at(i)));
    const quint64 versione = co_await tenuto.versione(prima);
    if (const std::shared_ptr<const void> kept = tenuto.derivato(prima, nome, versione)) {
        const auto& t = *std::static_pointer_cast<const detail::Tenuto<T>>(kept);
        if (t.versioni == altre)
            co_return t.valore;
    }
    QCoro::Task<T> inCorso = fai();
    T fatto = co_await std::move(inCorso);
    // Kept only if the rows are still those it was made from: a change meanwhile is not hidden.
    for (qsizetype i = 1; i < collezioni.size(); ++i)
        if (tenuto.versioneTenuta(collezioni.at(i)) != altre.at(i - 1))
            co_return fatto;
    auto kept = std::make_shared<const detail::Tenuto<T>>(detail::Tenuto<T>{std::move(altre), std::move(fatto)});
    tenuto.tieni(prima, nome, versione, kept);
    co_return kept->valore;
}

template <typename T, typename F> QCoro::Task<T> di(QString collezione, QString chiave, F fai)
{
    return di<T>(QStringList{std::move(collezione)}, std::move(chiave), std::move(fai));
}

// The year's records of `collezione` read with `leggi` (see RegistroAnnuale::leggiRighe), newest
// first; `leggi` runs on a pooled thread, so it reads only the row it is given.
template <typename T, typename F>
QCoro::Task<ElencoAnno<T>> anno(QString collezione, int anno, F leggi, const char* area)
{
    const QString chiave = QLatin1String(area) + u' ' + QString::number(anno);
    return di<ElencoAnno<T>>(collezione, chiave, [collezione, anno, leggi, area]() -> QCoro::Task<ElencoAnno<T>> {
        const QList<ValueMap> righe = co_await RegistroAnnuale::righeAnno(collezione, anno);
        // Read on a pooled thread: a year is thousands of rows, and the screen that asked
        // goes on building meanwhile.
        QFuture<ElencoAnno<T>> letti = CalcoloAltrove::avvia(
            [righe, leggi, area] { return RegistroAnnuale::leggiRighe<T>(righe, leggi, area); });
        co_await letti;
        co_return letti.takeResult();
    });
}

} // namespace RecordTenuti
