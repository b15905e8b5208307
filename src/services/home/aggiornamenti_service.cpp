#include "services/home/aggiornamenti_service.h"

#include "backend/rest_http.h"
#include "config/app_links.h"
#include "core/errors.h"
#include "core/json.h"
#include "platform/app_version.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"

#include <QDebug>
#include <QUrl>

namespace {

std::optional<QString>& versioneLetta()
{
    static std::optional<QString> v;
    return v;
}

QString comeTesto(const Value& v)
{
    return v.isString() ? v.toString() : v.textForm();
}

} // namespace

QCoro::Task<> AggiornamentiService::inizializza()
{
    try {
        const QString v = Platform::appVersion().read().version.trimmed();
        if (!v.isEmpty())
            versioneLetta() = v;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[aggiornamenti] versione dal bundle non leggibile: " + errorText(e);
    }
    co_return;
}

QString AggiornamentiService::versioneCorrente()
{
    const auto& v = versioneLetta();
    return v && !v->isEmpty() ? *v : kVersioneIncorporata;
}

void AggiornamentiService::reimposta()
{
    versioneLetta().reset();
}

std::vector<int> AggiornamentiService::pezzi(const QString& v)
{
    const QString base = v.section(u'+', 0, 0).trimmed();
    std::vector<int> out;
    for (const QString& piece : base.split(u'.')) {
        QString digits;
        for (QChar c : piece) {
            if (c >= u'0' && c <= u'9')
                digits += c;
        }
        bool ok = false;
        const int n = digits.toInt(&ok);
        out.push_back(ok ? n : 0);
    }
    return out;
}

int AggiornamentiService::confronta(const QString& a, const QString& b)
{
    const auto pa = pezzi(a);
    const auto pb = pezzi(b);
    for (size_t i = 0; i < 3; ++i) {
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x - y;
    }
    return 0;
}

std::optional<Aggiornamento> AggiornamentiService::daManifesto(const QByteArray& body, const QString& corrente,
                                                               const QString& paginaDownload)
{
    const Value decoded = Json::parse(body);
    if (!decoded.isMap())
        return std::nullopt;
    const ValueMap& m = decoded.toMap();
    const Value* versione = m.find(u"versione");
    if (!versione || versione->isNull())
        return std::nullopt;
    Aggiornamento a;
    a.versione = comeTesto(*versione).trimmed();
    if (a.versione.isEmpty() || confronta(a.versione, corrente) <= 0)
        return std::nullopt;
    const Value note = m.value(u"note");
    a.note = note.isNull() ? QString() : comeTesto(note);
    const Value url = m.value(u"url");
    a.url = url.isNull() ? paginaDownload : comeTesto(url);
    // Only the JSON values themselves count: the text "false" still blocks.
    a.importante = m.value(u"importante") == Value(true);
    a.bloccoAttivo = !(m.value(u"bloccoAttivo") == Value(false));
    return a;
}

QString AggiornamentiService::indirizzoSicuro(const Aggiornamento& offerta, const QString& paginaDownload)
{
    const QUrl url(offerta.url.trimmed());
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return url.toString();
    return paginaDownload;
}

QCoro::Task<std::optional<Aggiornamento>> AggiornamentiService::disponibile()
{
    const QString corrente = versioneCorrente();
    if (corrente == QLatin1String("dev"))
        co_return std::nullopt;
    const AppLinks links = AppLinks::current();
    try {
        RestRequest request;
        request.method = "GET";
        request.url = QUrl(links.manifestUrl());
        request.contentType.clear();
        request.timeout = std::chrono::seconds(8);
        const RestResponse response = co_await RestHttp::send(request);
        if (response.status != 200)
            co_return std::nullopt;
        co_return daManifesto(response.body, corrente, links.downloadPage);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[aggiornamenti] controllo non riuscito: " + errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AggiornamentiService::giaIgnorata(QString versione)
{
    co_return Platform::preferences().getString(kChiaveIgnorata) == versione;
}

QCoro::Task<> AggiornamentiService::ignora(QString versione)
{
    Platform::preferences().setString(kChiaveIgnorata, versione);
    co_return;
}
