/*
 * Keeps, per user, when the sample account was linked and when it last synchronised. The table
 * fic_sandbox_link decides: collegato reads nothing else, while collega and segnaSincronizzazione
 * change the table first and then rebuild the `fic` map of the user document from it.
 */
#include "localbackend/functions/fic_sandbox.h"

#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/server_clock.h"

#include <QDateTime>

namespace {

// Does nothing when the table exists. The functions below that use the table call this first, so
// they need no separate setup step.
void tabella(Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS fic_sandbox_link (uid TEXT PRIMARY KEY, linked_micros INTEGER NOT NULL, "
            "last_sync_micros INTEGER)");
}

QDateTime momento(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
}

void scriviCopia(DocumentStore& documents, const QString& uid, qint64 collegatoMicros,
                 std::optional<qint64> sincroMicros, qint64 adesso)
{
    // The map is built afresh and replaces the whole `fic` field, so what is not passed in is lost
    // from the copy. Other fields of the user document stay.
    ValueMap fic;
    fic.append(QStringLiteral("collegatoIl"), momento(collegatoMicros));
    fic.append(QStringLiteral("account"), QStringLiteral("Account di prova (sandbox locale)"));
    fic.append(QStringLiteral("sandbox"), true);
    // An account that has never synchronised gets no `lastSync` key at all.
    if (sincroMicros)
        fic.append(QStringLiteral("lastSync"), momento(*sincroMicros));
    const QString path = QStringLiteral("users/") + uid;
    StoredDocument doc = documents.get(path).value_or(StoredDocument{path, {}, adesso, adesso});
    doc.fields.insert(QStringLiteral("fic"), TypedValue::tipizzato(fic));
    doc.updateMicros = adesso;
    documents.put(doc);
}

} // namespace

namespace FicSandbox {

bool collegato(DocumentStore& documents, const QString& uid)
{
    Database& db = documents.database();
    tabella(db);
    Statement st = db.prepare("SELECT 1 FROM fic_sandbox_link WHERE uid = ?");
    st.bind(1, uid);
    return st.step();
}

void collega(DocumentStore& documents, ServerClock& clock, const QString& uid)
{
    Database& db = documents.database();
    tabella(db);
    const qint64 adesso = clock.nowMicros();
    // Linking again renews linked_micros and leaves last_sync_micros alone, so the user keeps the
    // time of the last sync.
    db.prepare("INSERT INTO fic_sandbox_link (uid, linked_micros) VALUES (?, ?) "
               "ON CONFLICT(uid) DO UPDATE SET linked_micros = excluded.linked_micros")
        .bind(1, uid)
        .bind(2, adesso)
        .run();
    // Read back because the copy is rewritten whole: without this, linking again would drop
    // `lastSync` from it.
    std::optional<qint64> sincro;
    Statement st = db.prepare(
        "SELECT last_sync_micros FROM fic_sandbox_link WHERE uid = ? AND last_sync_micros IS NOT NULL");
    st.bind(1, uid);
    if (st.step())
        sincro = st.integer(0);
    scriviCopia(documents, uid, adesso, sincro, adesso);
}

void segnaSincronizzazione(DocumentStore& documents, ServerClock& clock, const QString& uid)
{
    Database& db = documents.database();
    tabella(db);
    const qint64 adesso = clock.nowMicros();
    db.prepare("UPDATE fic_sandbox_link SET last_sync_micros = ? WHERE uid = ?").bind(1, adesso).bind(2, uid).run();
    Statement st = db.prepare("SELECT linked_micros FROM fic_sandbox_link WHERE uid = ?");
    st.bind(1, uid);
    // With no row for this uid the UPDATE above changed nothing, and the copy takes the present
    // time as its link time.
    const qint64 collegatoIl = st.step() ? st.integer(0) : adesso;
    scriviCopia(documents, uid, collegatoIl, adesso, adesso);
}

void nonCollegato(const QString& cosa)
{
    throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                        QStringLiteral("Fatture in Cloud non collegato: collega il tuo account prima di importare ") +
                            cosa + u'.');
}

} // namespace FicSandbox
