/*
 * Builds a file name from the invoice number and the content type, turning each character outside
 * ASCII letters, digits, underscore and hyphen into an underscore.
 */
#include "core/models/originale_fattura.h"

QString OriginaleFattura::nomeFile(const std::optional<QString>& numero) const
{
    QString pulito = numero.value_or(QString());
    for (QChar& ch : pulito) {
        const bool tieni = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ||
                           ch == u'_' || ch == u'-';
        if (!tieni)
            ch = u'_';
    }
    QString estensione = QStringLiteral("xml");
    if (contentType.contains(u"zip"))
        estensione = QStringLiteral("zip");
    else if (contentType.contains(u"pkcs7"))
        estensione = QStringLiteral("xml.p7m");
    // A lone "/" is not empty here: it has become "_" and gives "fattura__.xml".
    if (pulito.isEmpty())
        return QStringLiteral("fattura.") + estensione;
    return QStringLiteral("fattura_") + pulito + u'.' + estensione;
}
