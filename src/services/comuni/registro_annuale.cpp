/*
 * Builds paths under the signed-in user's document and writes single entries there through the
 * Firestore client, while a year's rows are asked of AnnoTenuto. Every path goes through percorso,
 * so without a session the writes throw before any request leaves.
 */
#include "services/comuni/registro_annuale.h"

#include "backend/rest_auth.h"
#include "backend/rest_exceptions.h"
#include "services/comuni/anno_tenuto.h"

namespace RegistroAnnuale {

QString percorso(const QString& rest)
{
    const std::optional<QString> uid = RestBackend::instance().auth().uid();
    if (!uid)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    return QStringLiteral("users/") + *uid + u'/' + rest;
}

QString ogniDocumento(const QString& collezione)
{
    return percorso(collezione) + QStringLiteral("/*");
}

QCoro::Task<QString> aggiungi(QString collezione, ValueMap dati)
{
    const QString path = percorso(collezione);
    co_return co_await RestBackend::instance().db().addDoc(path, dati);
}

QCoro::Task<> aggiorna(QString collezione, QString id, ValueMap dati)
{
    const QString path = percorso(collezione + u'/' + id);
    // The last argument asks for a merge: fields missing from `dati` keep their stored values.
    co_await RestBackend::instance().db().setDoc(path, dati, true);
}

QCoro::Task<> elimina(QString collezione, QString id)
{
    const QString path = percorso(collezione + u'/' + id);
    co_await RestBackend::instance().db().deleteDoc(path);
}

QCoro::Task<QList<ValueMap>> righeAnno(QString collezione, int anno)
{
    const Value da = RestTimestamp::fromDateTime(QDateTime(QDate(anno, 1, 1), QTime(0, 0)));
    // The upper bound is excluded: for 2024 it is midnight of 1 January 2025, so the whole of 31
    // December counts and no row falls in two years.
    const Value a = RestTimestamp::fromDateTime(QDateTime(QDate(anno + 1, 1, 1), QTime(0, 0)));
    QList<RestWhere> where;
    where.append(RestWhere{QStringLiteral("data"), QStringLiteral(">="), da});
    where.append(RestWhere{QStringLiteral("data"), QStringLiteral("<"), a});
    // The ledger's collections come from the year held; the others ask the store.
    co_return co_await AnnoTenuto::instance().query(collezione, where, QStringLiteral("data"), true);
}

} // namespace RegistroAnnuale
