/*
 * Turns paths below the documents root into full resource names and back, and renders stored
 * documents as a value map or as JSON text appended to the caller's buffer. The rules for a legal
 * path sit in splitPath, and pathOfName applies them to whatever follows the root. Each rendering
 * gives the name, then the fields, then the two times, and drops the fields when there are none.
 */
#include "localbackend/firestore_names.h"

#include "core/json.h"
#include "localbackend/api_error.h"
#include "localbackend/document_store.h"
#include "localbackend/rfc3339.h"

#include <algorithm>

namespace FirestoreNames {

QString documentsRoot(const QString& project)
{
    return QStringLiteral("projects/") + project + QStringLiteral("/databases/(default)/documents");
}

QString documentName(const QString& root, const QString& path)
{
    return root + u'/' + path;
}

QStringList splitPath(const QString& path)
{
    const QStringList segments = path.split(u'/');
    // QString::split keeps empty parts, so "", "/a", "a//b" and "a/" each yield an empty segment
    // and are refused.
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1StringView(".") || s == QLatin1StringView(".."))
            throw ApiError::invalidArgument(QStringLiteral("Invalid resource path \"%1\".").arg(path));
        // The length test keeps "__" and "___" legal, where the two markers would overlap; "____"
        // is the shortest id refused.
        if (s.size() >= 4 && s.startsWith(QLatin1StringView("__")) && s.endsWith(QLatin1StringView("__")))
            throw ApiError::invalidArgument(
                QStringLiteral("Resource id \"%1\" is invalid because it is reserved.").arg(s));
        // The limit counts UTF-8 bytes, not characters: 751 letters "é" make 1502 bytes and are
        // refused.
        if (s.toUtf8().size() > 1500)
            throw ApiError::invalidArgument(QStringLiteral("Resource id is too long."));
    }
    return segments;
}

QString pathOfName(const QString& root, const QString& name)
{
    // With the slash in the prefix, neither the bare root nor a longer word that merely begins
    // like it is accepted.
    const QString prefix = root + u'/';
    if (!name.startsWith(prefix))
        throw ApiError::invalidArgument(QStringLiteral("Document name \"%1\" is not in this database.").arg(name));
    const QString path = name.mid(prefix.size());
    // Called for its checks alone. A collection path passes too, so a caller that needs a document
    // must still test for one.
    splitPath(path);
    return path;
}

bool isDocumentPath(const QStringList& segments)
{
    // Collections and documents alternate: users/u1 has 2 segments and is a document,
    // users/u1/clienti has 3 and is a collection. Zero is even, hence the test for an empty list.
    return !segments.isEmpty() && segments.size() % 2 == 0;
}

bool isCollectionPath(const QStringList& segments)
{
    return segments.size() % 2 == 1;
}

ValueMap renderDocument(const QString& root, const StoredDocument& doc)
{
    ValueMap out;
    out.insert(QStringLiteral("name"), documentName(root, doc.path));
    if (!doc.fields.isEmpty())
        out.insert(QStringLiteral("fields"), doc.fields);
    out.insert(QStringLiteral("createTime"), Rfc3339::format(doc.createMicros));
    out.insert(QStringLiteral("updateTime"), Rfc3339::format(doc.updateMicros));
    return out;
}

void writeDocument(QByteArray& out, const QString& root, const StoredDocument& doc)
{
    out.append("{\"name\":");
    Json::writeString(out, documentName(root, doc.path));
    // A document read without parsing has its stored text only.
    if (!doc.storedFields.isEmpty()) {
        // The stored text of a document without fields is "{}", which is not an empty byte array,
        // so it needs its own test.
        if (doc.storedFields != "{}") {
            out.append(",\"fields\":");
            out.append(doc.storedFields);
        }
    } else if (!doc.fields.isEmpty()) {
        out.append(",\"fields\":");
        Json::writeTo(out, doc.fields);
    }
    out.append(",\"createTime\":");
    Json::writeString(out, Rfc3339::format(doc.createMicros));
    out.append(",\"updateTime\":");
    Json::writeString(out, Rfc3339::format(doc.updateMicros));
    out.append('}');
}

void writeDocument(QByteArray& out, const QString& root, const DocumentRow& row)
{
    out.append("{\"name\":");
    // Names are plain text almost always: copied as they are unless JSON needs escapes.
    const auto plain = [](QByteArrayView bytes) {
        // The cast matters where char is signed: bytes of non-ASCII letters would be negative
        // there, count as below 0x20 and lose the direct copy.
        return std::none_of(bytes.begin(), bytes.end(),
                            [](char c) { return c == '"' || c == '\\' || quint8(c) < 0x20; });
    };
    const QByteArray rootUtf8 = root.toUtf8();
    if (plain(rootUtf8) && plain(row.path)) {
        out.append('"').append(rootUtf8).append('/').append(row.path).append('"');
    } else {
        Json::writeString(out, documentName(root, QString::fromUtf8(row.path)));
    }
    if (!row.fields.isEmpty() && row.fields != "{}") {
        out.append(",\"fields\":");
        out.append(row.fields);
    }
    out.append(",\"createTime\":");
    Rfc3339::appendQuoted(out, row.createMicros);
    out.append(",\"updateTime\":");
    Rfc3339::appendQuoted(out, row.updateMicros);
    out.append('}');
}

} // namespace FirestoreNames
