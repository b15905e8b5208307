#pragma once

#include "backend/rest_firestore.h"
#include "backend/rest_loads.h"
#include "core/value.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <memory>
#include <optional>

// The signed-in user's ledger, read once per session and held: the issued
// records (fatture_emesse), the register (fatture), the collections
// (incassi), the cash book's own entries (prima_nota), the client registry
// (clienti_anagrafica), the F24 forms (f24) and the balance sheets (bilanci).
// Every list of a year is cut from what is held, as the store would answer
// the same query. The application's own writes reach it from their
// answers (RestBackend::documentsWritten); a cloud function that names the
// documents it wrote makes it read those again at the next ask; a write it
// cannot see whole (a function that names nothing, a document named without
// its fields) makes it read that collection again, and so does an explicit
// refresh. Dropped at sign-out. UI thread only.
class AnnoTenuto : public QObject
{
    Q_OBJECT
public:
    static AnnoTenuto& instance();

    // Whether `collezione` (a collection of the user's, "fatture") is one of those held.
    static bool tiene(const QString& collezione);

    // users/{uid}/`collezione` filtered, ordered and cut as the store's query
    // would; a collection not held, or a condition this cannot weigh (a field
    // path with dots, an array operator), asks the store.
    QCoro::Task<QList<ValueMap>> query(QString collezione, QList<RestWhere> where = {},
                                       std::optional<QString> orderBy = std::nullopt, bool descending = false,
                                       std::optional<int> limit = std::nullopt);

    // Starts reading those of `collezioni` (held ones, in the order given) not yet held nor on
    // their way, without waiting for them: a screen that asks later finds them in flight or
    // in. Nothing without a session.
    void anticipa(const QStringList& collezioni);

    // Resumes once no read of a held collection is on its way (at once when none is); a
    // failed read counts as ended.
    QCoro::Task<> letture();

    // The next ask of `collezione`, or of every one when empty, reads it from the store:
    // the user's refresh, or a server function's writes there that no list is told of.
    void rileggi(const QString& collezione = QString());
    // The next ask of `collezione` reads again the documents `ids` (created,
    // changed or deleted by someone else: a server function that named them),
    // not the collection. A collection not held yet is read whole at its first ask anyway.
    void rileggiDocumenti(const QString& collezione, const QStringList& ids);

    // The held version of `collezione`, read first if need be: it changes with every change
    // of its rows (a write seen, a read again), so what is derived from the rows at one
    // version holds as long as it is the held one.
    QCoro::Task<quint64> versione(QString collezione);
    // The version held now, without reading: 0 for one not read or to be read again.
    quint64 versioneTenuta(const QString& collezione) const;
    // What `tieni` kept for `collezione` under `chiave` at `versione`; none once the rows changed.
    std::shared_ptr<const void> derivato(const QString& collezione, const QString& chiave, quint64 versione) const;
    // Kept only while `versione` is still the one held; let go with the next change of the rows.
    void tieni(const QString& collezione, const QString& chiave, quint64 versione,
               const std::shared_ptr<const void>& valore);

    // The store's order of two field values: by kind (null, booleans, numbers,
    // instants, texts, lists, maps), then within the kind; -1, 0 or 1.
    static int confronta(const Value& a, const Value& b);

private:
    AnnoTenuto();
    struct Collezione;
    Collezione& collezione(const QString& nome);
    QCoro::Task<QMap<QString, ValueMap>> righe(QString nome);
    std::shared_ptr<RestLoads::detail::Entry<bool>> avvia(const QString& nome, const QString& path);
    static QCoro::Task<> leggi(std::weak_ptr<Collezione> dove, std::shared_ptr<RestLoads::detail::Entry<bool>> volo,
                               QString path);
    static QCoro::Task<> leggiDocumenti(std::weak_ptr<Collezione> dove,
                                        std::shared_ptr<RestLoads::detail::Entry<bool>> volo, QString path,
                                        QStringList ids);
    void scritti(const QStringList& paths, const QList<RestWritten>& documents);
    void lascia();

    QString m_uid;
    QHash<QString, std::shared_ptr<Collezione>> m_collezioni;
};
