/*
 * Speaks to the document store over REST: a GET gives the decoded fields and the updateTime from
 * one response body, and a PATCH carries that updateTime back as its precondition. A caller hands
 * the versione from leggi unchanged to scriviSeInvariato and, on false, has to read again before
 * another try. A missing document on read and a failed precondition on write are ordinary results;
 * other statuses from 400 up are thrown as RestFirestoreException.
 */
#include "services/anagrafica/documento_versionato.h"

#include "backend/backend_settings.h"
#include "backend/firestore_codec.h"
#include "backend/firestore_path.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_firestore.h"
#include "backend/rest_http.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <QDebug>
#include <QUrl>

namespace {

using namespace std::chrono_literals;

QUrl documentUrl(const QString& path, const QByteArray& query = {})
{
    QByteArray address = BackendSettings::current().documentsRoot().toUtf8() + '/' +
                         FirestorePath::encode(path, FirestorePath::Kind::Document);
    if (!query.isEmpty())
        address += '?' + query;
    return QUrl::fromEncoded(address);
}

QCoro::Task<RestResponse> inviaAutenticato(QByteArray method, QUrl url, QByteArray body)
{
    RestRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeout = 25s;
    request.bearer = co_await RestBackend::instance().auth().getIdToken();
    co_return co_await RestHttp::send(std::move(request));
}

[[noreturn]] void fallisci(const char* method, const QString& path, const RestResponse& r)
{
    qWarning().noquote() << "[rest]" << method << path << "failed:" << r.status;
    throw RestFirestoreException(r.status, r.body);
}

// The store's way of saying that a precondition did not hold.
bool versioneCambiata(const RestResponse& r)
{
    // 404 belongs here too: a write that names an updateTime finds nothing to update when the
    // document was deleted after the read.
    if (r.status == 409 || r.status == 404)
        return true;
    // A 400 can also mean a malformed request, so the body has to name the precondition; otherwise
    // the status goes on to fallisci.
    return r.status == 400 && r.body.contains("FAILED_PRECONDITION");
}

} // namespace

QCoro::Task<DocumentoVersionato> DocumentoVersionato::leggi(QString path)
{
    const RestResponse r = co_await inviaAutenticato("GET", documentUrl(path), {});
    DocumentoVersionato out;
    if (r.status == 404)
        co_return out;
    if (r.status >= 400)
        fallisci("GET", path, r);
    out.dati = FirestoreCodec::decodeDocument(r.body);
    const Value updateTime = Json::parseObject(r.body).value(u"updateTime");
    if (updateTime.isString())
        out.versione = updateTime.toString();
    co_return out;
}

QCoro::Task<bool> DocumentoVersionato::scriviSeInvariato(QString path, ValueMap data, std::optional<QString> versione)
{
    QByteArray query = RestFirestore::updateMask(data) + '&';
    // Without a version the document must still be absent, so of two callers that both read
    // nothing just one creates it.
    if (versione)
        query += "currentDocument.updateTime=" + QUrl::toPercentEncoding(*versione);
    else
        query += "currentDocument.exists=false";
    const QByteArray body = FirestoreCodec::encodeWriteBody(data, Platform::clock().now());
    const RestResponse r = co_await inviaAutenticato("PATCH", documentUrl(path, query), body);
    if (versioneCambiata(r))
        co_return false;
    if (r.status >= 400)
        fallisci("PATCH", path, r);
    // Reached after a write that landed, so a lost race announces no change.
    RestBackend::instance().notifyChanged({path});
    co_return true;
}
