/*
 * Works out a picked file's name, extension and MIME type from text alone, without looking at its
 * bytes.
 */
#include "services/comuni/picked_doc.h"

QString PickedDoc::nomeDaPercorso(const QString& path)
{
    // With neither separator both searches give -1, so mid(0) returns the whole name.
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString PickedDoc::estensioneDi(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last dot counts: "a.tar.GZ" gives "gz".
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

QString PickedDoc::mimeDi(const QString& extension, const QString& altrimenti)
{
    if (extension == u"pdf")
        return QStringLiteral("application/pdf");
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    return altrimenti;
}
