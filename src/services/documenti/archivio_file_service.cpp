#include "services/documenti/archivio_file_service.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_http.h"
#include "core/errors.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

using namespace std::chrono_literals;

namespace archivio {

// The bucket of the settings, else the project's default one, named after the project.
QString bucket()
{
    const BackendSettings& s = BackendSettings::current();
    return s.storageBucket.isEmpty() ? s.projectId + QStringLiteral(".appspot.com") : s.storageBucket;
}

QString objects()
{
    return BackendSettings::current().storageBase + QStringLiteral("/v0/b/") +
           QString::fromLatin1(QUrl::toPercentEncoding(bucket())) + QStringLiteral("/o");
}

QString encoded(const QString& path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path));
}

RestRequest request(QByteArray method, const QString& url, const QString& token, std::chrono::milliseconds timeout)
{
    RestRequest r;
    r.method = std::move(method);
    r.url = QUrl(url, QUrl::StrictMode);
    r.bearer = token;
    r.timeout = timeout;
    r.contentType.clear();
    return r;
}

} // namespace archivio

ArchivioFileService& ArchivioFileService::instance()
{
    static ArchivioFileService service;
    return service;
}

QString ArchivioFileService::estensioneSicura(const QString& extension)
{
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9]{1,5}$"));
    const QString e = extension.toLower();
    if (e.isEmpty())
        return QStringLiteral("pdf");
    return allowed.match(e).hasMatch() ? e : QStringLiteral("bin");
}

QString ArchivioFileService::percorsoF24(const QString& uid, qint64 millis, const QString& extension)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return QStringLiteral("users/") + uid + QStringLiteral("/f24/f24_") + QString::number(millis) + u'_' +
           QString::number(random, 16).rightJustified(16, u'0') + u'.' + estensioneSicura(extension);
}

QCoro::Task<std::optional<QString>> ArchivioFileService::_token()
{
    // Signed out there is no token to refresh: that is a missing token, not a failure.
    RestAuth& auth = RestBackend::instance().auth();
    if (!auth.uid())
        co_return std::nullopt;
    co_return co_await auth.getIdToken();
}

QCoro::Task<std::optional<QString>> ArchivioFileService::caricaF24(QByteArray bytes, QString extension,
                                                                   QString mimeType)
{
    const std::optional<QString> uid = RestBackend::instance().auth().uid();
    if (!uid)
        co_return std::nullopt;
    const std::optional<QString> token = co_await _token();
    if (!token)
        co_return std::nullopt;
    const QString path = percorsoF24(*uid, QDateTime::currentMSecsSinceEpoch(), extension);
    RestRequest r = archivio::request(
        "POST", archivio::objects() + QStringLiteral("?uploadType=media&name=") + archivio::encoded(path), *token, 90s);
    r.body = std::move(bytes);
    r.contentType = mimeType.toLatin1();
    try {
        const RestResponse answer = co_await RestHttp::send(std::move(r));
        if (answer.status < 400)
            co_return path;
        qDebug().noquote() << QStringLiteral("ArchivioFile: caricamento non riuscito ") +
                                  QString::number(answer.status) + u' ' + QString::fromUtf8(answer.body.left(300));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("ArchivioFile: caricamento non riuscito ") + errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<FileScaricato> ArchivioFileService::scaricaF24(QString path)
{
    FileScaricato result;
    try {
        const std::optional<QString> token = co_await _token();
        if (!token) {
            result.errore = QStringLiteral("Sessione scaduta: esci e rientra.");
            co_return result;
        }
        const RestResponse answer = co_await RestHttp::send(archivio::request(
            "GET", archivio::objects() + u'/' + archivio::encoded(path) + QStringLiteral("?alt=media"), *token, 60s));
        if (answer.status == 404)
            result.errore = QStringLiteral("Il documento non è più in archivio.");
        else if (answer.status == 401)
            result.errore = QStringLiteral("Sessione non valida: esci e rientra.");
        else if (answer.status == 403)
            result.errore = QStringLiteral("Accesso al documento negato dalle regole dell'archivio.");
        else if (answer.status < 400)
            result.bytes = answer.body;
        else
            result.errore = QStringLiteral("Errore ") + QString::number(answer.status) +
                            QStringLiteral(" nello scaricare il documento.");
    } catch (const std::exception& e) {
        result.errore = QStringLiteral("Non riesco a scaricare il documento: ") + errorText(e);
    }
    co_return result;
}

QCoro::Task<> ArchivioFileService::elimina(QString path)
{
    try {
        const std::optional<QString> token = co_await _token();
        if (!token)
            co_return;
        co_await RestHttp::send(
            archivio::request("DELETE", archivio::objects() + u'/' + archivio::encoded(path), *token, 30s));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("ArchivioFile: eliminazione non riuscita ") + errorText(e);
    }
}
