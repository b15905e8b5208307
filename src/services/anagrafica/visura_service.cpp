/*
 * Lets the user pick a file, sends its whole content to the parseVisura backend function with a
 * MIME type derived from the file name, and turns the answer map into a VisuraResult. The content
 * is read into memory in one go before the call.
 */
#include "services/anagrafica/visura_service.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "services/comuni/picked_doc.h"

#include <QFile>
#include <QFileInfo>

namespace {
ValueMap argomenti(const QByteArray& bytes, const QString& nomeFile)
{
    // Base64 is plain ASCII, so fromLatin1 loses nothing; the text is about a third longer than
    // the file.
    return ValueMap{{"dataBase64", QString::fromLatin1(bytes.toBase64())},
                    {"mimeType", VisuraService::mimeTypePer(nomeFile)}};
}

QStringList filtri()
{
    return {QStringLiteral("Visura o certificato (*.pdf *.jpg *.jpeg *.png *.webp)")};
}
} // namespace

VisuraService& VisuraService::instance()
{
    static VisuraService service;
    return service;
}

QString VisuraService::mimeTypePer(const QString& nomeFile)
{
    // The last dot counts: "visura.rev.PDF" gives "pdf", and a name without a dot gives an empty
    // extension.
    const qsizetype dot = nomeFile.lastIndexOf(u'.');
    return PickedDoc::mimeDi(dot < 0 ? QString() : nomeFile.mid(dot + 1).toLower());
}

QCoro::Task<std::optional<VisuraResult>> VisuraService::caricaEAnalizza()
{
    const std::optional<QString> scelto = Platform::fileDialogs().openFile(nullptr,
                                                                           QStringLiteral("Scegli la visura camerale"),
                                                                           filtri());
    if (!scelto || scelto->isEmpty())
        co_return std::nullopt;
    QFile file(*scelto);
    if (!file.open(QIODevice::ReadOnly))
        throw BrivanaError(QStringLiteral("Non riesco ad aprire il file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // The bare file name goes in, so a dot in a folder name cannot pass for the start of an
    // extension.
    const Value risposta = co_await callFn(QStringLiteral("parseVisura"),
                                           argomenti(bytes, QFileInfo(*scelto).fileName()));
    if (!risposta.isMap())
        throw RestFunctionsException(QStringLiteral("parseVisura: risposta non riconosciuta"), std::nullopt);
    co_return VisuraResult::fromMap(risposta.toMap());
}
