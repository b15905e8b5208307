#pragma once

#include <QByteArray>
#include <QString>

// One file the user picked for reading or archiving.
struct PickedDoc
{
    QByteArray bytes;
    QString mimeType;  // application/pdf, image/png, image/webp, image/jpeg or text/xml
    QString extension; // lower case, no dot

    QString base64() const { return QString::fromLatin1(bytes.toBase64()); }

    // The last segment of a path, split at "/" and at "\".
    static QString nomeDaPercorso(const QString& path);
    // What follows the name's last ".", lower-cased; the whole name when it has no dot.
    static QString estensioneDi(const QString& name);
    // The type a file of that extension travels as: a PDF or a picture, anything else `altrimenti`.
    static QString mimeDi(const QString& extension, const QString& altrimenti = QStringLiteral("image/jpeg"));
};
