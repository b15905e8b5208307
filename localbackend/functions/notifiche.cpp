/*
 * Stores a user notice as a document whose fields are wrapped by type, the shape the store's
 * documents have here, and returns its id.
 */
#include "localbackend/functions/notifiche.h"

#include "localbackend/crypto.h"
#include "localbackend/document_store.h"
#include "localbackend/rfc3339.h"
#include "localbackend/server_clock.h"

#include <QDebug>

namespace Notifiche {

QString scriviNotifica(DocumentStore& documents, ServerClock& clock, const QString& uid, const QString& titolo,
                       const QString& corpo, const QString& tipo)
{
    const QString collection = QStringLiteral("users/") + uid + QStringLiteral("/notifiche");
    QString id;
    // An id already in use is drawn again, because the write below must not land on an existing
    // notice.
    do {
        id = Crypto::randomId(20);
    } while (documents.get(collection + u'/' + id));
    // One clock reading serves both document times and createdAt, so they agree.
    const qint64 now = clock.nowMicros();
    StoredDocument doc{collection + u'/' + id, {}, now, now};
    doc.fields.insert(QStringLiteral("titolo"), ValueMap{{"stringValue", titolo}});
    doc.fields.insert(QStringLiteral("corpo"), ValueMap{{"stringValue", corpo}});
    doc.fields.insert(QStringLiteral("tipo"), ValueMap{{"stringValue", tipo}});
    doc.fields.insert(QStringLiteral("letta"), ValueMap{{"booleanValue", false}});
    doc.fields.insert(QStringLiteral("createdAt"), ValueMap{{"timestampValue", Rfc3339::format(now)}});
    documents.put(doc);
    qInfo().noquote() << "[notifiche] notice" << tipo << "for" << uid;
    return id;
}

} // namespace Notifiche
