/*
 * Checks and encodes slash-separated paths and quotes field names for requests. Every path built
 * or encoded here has each of its segments checked first, and a refusal is thrown as
 * RestArgumentError with the whole path in its text. Field names take a separate way, where
 * unusual names are quoted rather than refused.
 */
#include "backend/firestore_path.h"

#include "backend/rest_exceptions.h"

#include <QUrl>

namespace FirestorePath {
namespace {

// Only ASCII letters count, so a name such as "città" is quoted.
bool isSimpleName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

[[noreturn]] void refuse(const QString& why, const QString& path)
{
    throw RestArgumentError(QStringLiteral("percorso non valido (%1): \"%2\"").arg(why, path));
}

} // namespace

void checkSegment(const QString& segment, const QString& path)
{
    if (segment.isEmpty())
        refuse(QStringLiteral("segmento vuoto"), path);
    if (segment == u"." || segment == u"..")
        refuse(QStringLiteral("segmento \"%1\"").arg(segment), path);
    // encode has already split at "/", so this catches callers that pass whole segments, such as
    // join.
    if (segment.contains(u'/'))
        refuse(QStringLiteral("\"/\" in un identificativo"), path);
}

QByteArray encode(const QString& path, Kind kind)
{
    const QStringList segments = path.split(u'/');
    for (const QString& s : segments)
        checkSegment(s, path);
    // Collections and documents alternate along a path: "users" has one segment and is a
    // collection, "users/abc" has two and is a document.
    const bool even = segments.size() % 2 == 0;
    if (kind == Kind::Document && !even)
        refuse(QStringLiteral("non è un documento"), path);
    if (kind == Kind::Collection && even)
        refuse(QStringLiteral("non è una raccolta"), path);
    QByteArray out;
    for (const QString& s : segments) {
        if (!out.isEmpty())
            out.append('/');
        // Encoding segment by segment leaves the separators as the only bare slashes in the
        // result.
        out.append(QUrl::toPercentEncoding(s));
    }
    return out;
}

QString join(const QStringList& segments)
{
    const QString path = segments.join(u'/');
    for (const QString& s : segments)
        checkSegment(s, path);
    return path;
}

QString quoteField(const QString& name)
{
    // An empty name is not simple and comes out as two backquotes.
    if (isSimpleName(name))
        return name;
    QString out;
    out.reserve(name.size() + 2);
    out += u'`';
    for (const QChar c : name) {
        if (c == u'`' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'`';
    return out;
}

QString quoteFieldPath(const QString& dotted)
{
    // Every point separates here, so "a.b-c" becomes a.`b-c`; a name that itself holds a point
    // must go through quoteField instead.
    QStringList parts = dotted.split(u'.');
    for (QString& p : parts)
        p = quoteField(p);
    return parts.join(u'.');
}

QString lastSegment(QStringView name)
{
    // Without a slash the whole name is returned; after a trailing slash the result is empty.
    const qsizetype slash = name.lastIndexOf(u'/');
    return (slash < 0 ? name : name.mid(slash + 1)).toString();
}

} // namespace FirestorePath
