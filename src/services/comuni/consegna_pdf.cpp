/*
 * Asks the user where to save a finished PDF and writes it there, after reducing the suggested
 * name to plain ASCII characters. The dialog comes before any write, so a cancel leaves the disk
 * untouched. The coroutine gives back the path actually written, which can differ from the one
 * picked.
 */
#include "services/comuni/consegna_pdf.h"

#include "core/errors.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"

#include <QDebug>
#include <QSaveFile>

namespace {

class PdfSalvataggioError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("PdfSalvataggioError"); }
};

} // namespace

QString nomeFileSicuro(const QString& nome)
{
    QString pulito = nome;
    for (QChar& ch : pulito) {
        // Accented letters fall outside these ranges too: "Fattura 12/è.pdf" becomes
        // "Fattura_12__.pdf".
        const bool tieni = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ||
                           ch == u'_' || ch == u'-' || ch == u'.';
        if (!tieni)
            ch = u'_';
    }
    return pulito;
}

QCoro::Task<std::optional<QString>> consegnaPdf(QByteArray bytes, QString titoloDialogo, QString nomeProposto)
{
    const std::optional<QString> scelto = Platform::fileDialogs().saveFile(nullptr, titoloDialogo,
                                                                           nomeFileSicuro(nomeProposto),
                                                                           {QStringLiteral("PDF (*.pdf)")});
    if (!scelto || scelto->isEmpty())
        co_return std::nullopt;
    QString path = *scelto;
    if (!path.toLower().endsWith(QLatin1String(".pdf")))
        path += QStringLiteral(".pdf");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames over the target, so a failure up
    // to there leaves an older file of that name intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "[pdf] salvataggio non riuscito:" << path << file.errorString();
        throw PdfSalvataggioError(QStringLiteral("Non riesco a scrivere il file ") + path + QStringLiteral(": ") +
                                  file.errorString());
    }
    co_return path;
}
