#include "services/documenti/firma_service.h"

#include "backend/rest_functions.h"
#include "services/fatture/fattura_pdf_service.h"

#include <QDebug>

namespace {

QString firmaTestoErrore(const std::exception& e)
{
    if (const auto* b = dynamic_cast<const BrivanaError*>(&e))
        return b->message();
    return QString::fromUtf8(e.what());
}

std::optional<QDateTime> firmaIstante(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.isDateTime())
        return v.toDateTime();
    if (v.isTimestamp())
        return v.toDateTime().toLocalTime();
    QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toLocalTime();
}

} // namespace

QString testoLivelloFirma(LivelloFirma livello)
{
    return livello == LivelloFirma::avanzata ? QStringLiteral("avanzata") : QStringLiteral("semplice");
}

std::optional<StatoFirma> StatoFirma::da(const ValueMap& documento)
{
    const Value& firma = documento.value(u"firma");
    if (!firma.isMap())
        return std::nullopt;
    const ValueMap& f = firma.toMap();
    StatoFirma s;
    const Value& stato = f.value(u"stato");
    s.m_stato = stato.isNull() ? QStringLiteral("in_attesa") : stato.toString();
    s.m_link = f.value(u"link").toString();
    s.m_destinatario = f.value(u"destinatario").toString();
    s.m_firmatoIl = firmaIstante(f.value(u"firmatoIl"));
    return s;
}

FirmaService& FirmaService::instance()
{
    static FirmaService s;
    return s;
}

ValueMap FirmaService::richiesta(const QString& documentoId, const QString& titolo, LivelloFirma livello,
                                 const QByteArray& pdf, const std::optional<QString>& email,
                                 const std::optional<QString>& cellulare, const QString& nome)
{
    ValueMap r;
    r.insert(QStringLiteral("documentoId"), documentoId);
    r.insert(QStringLiteral("livello"), testoLivelloFirma(livello));
    r.insert(QStringLiteral("titolo"), titolo);
    r.insert(QStringLiteral("pdfBase64"), QString::fromLatin1(pdf.toBase64()));
    r.insert(QStringLiteral("email"), email.value_or(QString()));
    r.insert(QStringLiteral("cellulare"), cellulare.value_or(QString()));
    r.insert(QStringLiteral("nome"), nome);
    r.insert(QStringLiteral("cognome"), QString());
    return r;
}

QCoro::Task<FirmaAvviata> FirmaService::chiediFirma(QString documentoId, QString titolo, PayloadFattura payload,
                                                    LivelloFirma livello, QString nome, std::optional<QString> email,
                                                    std::optional<QString> cellulare)
{
    const QByteArray pdf = co_await FatturaPdfService::instance().genera(payload, titolo, false, QString(), false);
    Value risposta;
    try {
        const ValueMap r = richiesta(documentoId, titolo, livello, pdf, email, cellulare, nome);
        risposta = co_await callFn(QStringLiteral("richiediFirmaDocumento"), r);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[firma] request for document" << documentoId << "failed:" << errorText(e);
        throw FirmaException(QStringLiteral("Firma non avviata: ") + firmaTestoErrore(e));
    }
    if (!risposta.isMap())
        throw FirmaException(QStringLiteral("Risposta non riconosciuta dal server."));
    qDebug().noquote() << "[firma] request started for document" << documentoId;
    co_return FirmaAvviata{};
}

QCoro::Task<bool> FirmaService::aggiornaStato(QString documentoId)
{
    ValueMap args;
    args.insert(QStringLiteral("documentoId"), documentoId);
    const Value risposta = co_await callFn(QStringLiteral("aggiornaStatoFirma"), args);
    const Value cambiato = risposta.toMap().value(u"cambiato");
    co_return risposta.isMap() && cambiato.isBool() && cambiato.toBool();
}
