#pragma once

#include "support/recording_proxy.h"

#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the tests of the held ledger count and compare.
namespace AnnoTenutoTest {

inline QStringList ids(const QList<ValueMap>& righe)
{
    QStringList out;
    for (const ValueMap& r : righe)
        out << r.value(u"id").toString();
    return out;
}

// The full reads of a collection the client sent.
inline int letture(const RecordingProxy& proxy, const QString& collezione)
{
    const QByteArray nome = "\"collectionId\":\"" + collezione.toUtf8() + '"';
    int n = 0;
    for (const RecordingProxy::Request& r : proxy.requests)
        if (r.target.contains(":runQuery") && r.body.contains(nome))
            ++n;
    return n;
}

} // namespace AnnoTenutoTest
