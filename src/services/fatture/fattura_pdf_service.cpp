/*
 * Turns an invoice payload into PDF bytes, then hands them to the save step or to the backend as
 * an e-mail request. Both roads go through genera, so a saved copy and a sent one are laid out
 * alike from the same options. The service keeps no data between calls; the resource folder is
 * held by PdfRisorse. Separately, payloadDaRisposta rebuilds a payload from the intermediary's
 * stored answer, in the same shape the other methods read.
 */
#include "services/fatture/fattura_pdf_service.h"

#include "backend/rest_functions.h"
#include "config/impostazioni_documenti.h"
#include "core/models/logo_aziendale.h"
#include "core/models/map_read.h"
#include "core/rules/cifre.h"
#include "pdf/fattura_pdf_layout.h"
#include "pdf/pdf_stile.h"
#include "services/comuni/consegna_pdf.h"
#include "services/profilo/logo_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutex>

namespace {

// Null becomes an empty text here, so the callers need no test before reading an optional field.
QString fattPdfTesto(const Value& v)
{
    return v.isNull() ? QString() : v.textForm();
}

} // namespace

FatturaPdfService& FatturaPdfService::instance()
{
    static FatturaPdfService s;
    return s;
}

void FatturaPdfService::setCartellaDati(const QString& cartella)
{
    // The folder is kept in PdfRisorse, not in the instance, so a change holds for every later
    // reader of it.
    PdfRisorse::impostaCartellaDati(cartella);
}

QString FatturaPdfService::cartellaDati()
{
    return PdfRisorse::cartellaDati();
}

QCoro::Task<QByteArray> FatturaPdfService::genera(PayloadFattura payload, QString titolo, bool fiscale, QString stato,
                                                  bool trasmessa)
{
    OpzioniFatturaPdf o;
    o.titolo = titolo;
    o.fiscale = fiscale;
    o.stato = stato;
    o.trasmessa = trasmessa;
    o.cartellaDati = cartellaDati();
    // For a document that documentoDelProduttore recognises no logo is looked up, and o.logo keeps
    // its default.
    if (!documentoDelProduttore(payload)) {
        const QString piva = soloCifre(fattPdfTesto(payload.value(u"cedente").toMap().value(u"piva")));
        // The logo is optional: a failed lookup is logged and the layout goes on without it.
        // Letting the exception out would block saving and sending for a mere picture.
        try {
            o.logo = co_await LogoService::instance().perCedente(piva);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[pdf] logo non disponibile, il documento esce senza:" << e.what();
        }
    }
    // Errors of the layout itself are not caught; they reach the caller through the task.
    co_return impaginaFattura(payload, o);
}

// A null number reads "documento", so file names, dialog titles and log lines are never left
// without a word in its place.
QString FatturaPdfService::numeroDi(const PayloadFattura& payload)
{
    const Value n = payload.value(u"numero");
    return n.isNull() ? QStringLiteral("documento") : n.textForm();
}

QString FatturaPdfService::nomeFilePdf(const QString& titolo, const PayloadFattura& payload)
{
    // Blanks are replaced in the title and dots in both parts: "NOTA DI CREDITO" with "12.A" gives
    // "NOTA_DI_CREDITO_12_A" before nomeFileSicuro.
    QString t = titolo;
    t.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The dot of the extension is the only one a PDF name keeps.
    QString n = numeroDi(payload);
    n.replace(QLatin1Char('.'), QLatin1Char('_'));
    t.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The extension is added last, after the dots have been replaced, or its own dot would be
    // lost.
    return nomeFileSicuro(t + QLatin1Char('_') + n) + QStringLiteral(".pdf");
}

QCoro::Task<std::optional<QString>> FatturaPdfService::generaEcondividi(PayloadFattura payload, QString titolo,
                                                                        bool fiscale, QString stato, bool trasmessa)
{
    // The PDF is complete before consegnaPdf is called, so a failed layout never gets as far as
    // asking where to save.
    const QByteArray pdf = co_await genera(payload, titolo, fiscale, stato, trasmessa);
    const QString nome = nomeFilePdf(titolo, payload);
    const QString dialogo = QStringLiteral("Salva ") + titolo + QLatin1Char(' ') + numeroDi(payload);
    co_return co_await consegnaPdf(pdf, dialogo, nome);
}

ValueMap FatturaPdfService::richiestaEmail(const PayloadFattura& payload, const QString& titolo,
                                           const QString& destinatario, bool fiscale, const QString& stato,
                                           bool trasmessa, const QString& linkFirma, const QByteArray& pdf)
{
    const ValueMap cedente = payload.value(u"cedente").toMap();
    const Value mittente = cedente.value(u"denominazione");
    ValueMap r;
    r.insert(QStringLiteral("to"), destinatario.trimmed());
    // Unlike numeroDi, a null number goes out as an empty text, not as "documento".
    r.insert(QStringLiteral("numero"), fattPdfTesto(payload.value(u"numero")));
    r.insert(QStringLiteral("clienteNome"),
             fattPdfTesto(payload.value(u"cessionario").toMap().value(u"denominazione")));
    // The default sender replaces only a null name; a name stored as an empty text is sent as it
    // is.
    r.insert(QStringLiteral("mittenteNome"),
             mittente.isNull() ? ImpostazioniDocumenti::current().mittentePredefinito : mittente.textForm());
    r.insert(QStringLiteral("stato"), stato);
    r.insert(QStringLiteral("titolo"), titolo);
    r.insert(QStringLiteral("fiscale"), fiscale);
    r.insert(QStringLiteral("trasmessa"), trasmessa);
    r.insert(QStringLiteral("linkFirma"), linkFirma);
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. It grows the data by a
    // third: 300,000 bytes become 400,000 characters.
    r.insert(QStringLiteral("pdfBase64"), QString::fromLatin1(pdf.toBase64()));
    return r;
}

QCoro::Task<> FatturaPdfService::inviaEmail(PayloadFattura payload, QString titolo, QString destinatario, bool fiscale,
                                            QString stato, bool trasmessa, QString linkFirma)
{
    const QByteArray pdf = co_await genera(payload, titolo, fiscale, stato, trasmessa);
    const ValueMap richiesta = richiestaEmail(payload, titolo, destinatario, fiscale, stato, trasmessa, linkFirma, pdf);
    // The function's answer is not used: returning without an exception is the success, and errors
    // pass to the caller, where EmailCortesiaService::invia words them.
    co_await callFn(QStringLiteral("inviaEmailCortesia"), richiesta);
    qDebug().noquote() << "[pdf] copia di cortesia consegnata al backend, documento" << numeroDi(payload);
}

ValueMap FatturaPdfService::cedenteDaSender(const Value& sender)
{
    ValueMap c;
    // A sender that is not a map gives an empty map, without even the default country.
    if (!sender.isMap())
        return c;
    const ValueMap& s = sender.toMap();
    auto t = [&](QStringView k) { return fattPdfTesto(s.value(k)).trimmed(); };
    // The two tax identifiers are added only when they hold text, so their keys may be absent; the
    // keys below are present even with an empty value.
    if (const QString v = t(u"vat_id"); !v.isEmpty())
        c.insert(QStringLiteral("piva"), v);
    if (const QString v = t(u"tax_code"); !v.isEmpty())
        c.insert(QStringLiteral("codiceFiscale"), v);
    c.insert(QStringLiteral("denominazione"), t(u"name"));
    c.insert(QStringLiteral("indirizzo"), t(u"street"));
    c.insert(QStringLiteral("cap"), t(u"zip"));
    c.insert(QStringLiteral("comune"), t(u"city"));
    c.insert(QStringLiteral("provincia"), t(u"province"));
    const QString paese = t(u"country_code");
    c.insert(QStringLiteral("nazione"), paese.isEmpty() ? QStringLiteral("IT") : paese);
    return c;
}

std::optional<PayloadFattura> FatturaPdfService::payloadDaRisposta(const ValueMap& risposta,
                                                                   const std::optional<QString>& clienteNome,
                                                                   const QDate& data,
                                                                   const std::optional<QString>& numero)
{
    // Values of another kind than the intermediary documents count as absent.
    const ValueList righe = risposta.value(u"invoice_lines").toList();
    // Nothing is returned only when both are missing. With a tax summary but no lines the payload
    // is still built, with an empty "righe".
    if (righe.isEmpty() && !risposta.contains(u"tax_summary"))
        return std::nullopt;
    PayloadFattura p;
    // A number given by the caller wins over the one in the answer.
    p.insert(QStringLiteral("numero"), numero ? *numero : fattPdfTesto(risposta.value(u"document_number")));
    // A valid date gives ten characters such as "2024-03-05"; an invalid QDate gives an empty
    // text.
    p.insert(QStringLiteral("data"), data.toString(Qt::ISODate).left(10));
    p.insert(QStringLiteral("cedente"), cedenteDaSender(risposta.value(u"sender")));
    ValueMap cliente;
    cliente.insert(QStringLiteral("denominazione"), clienteNome.value_or(QString()));
    const Value codice = risposta.value(u"code_recipient");
    cliente.insert(QStringLiteral("codiceDestinatario"),
                   codice.isNull() ? QStringLiteral("0000000") : codice.textForm());
    cliente.insert(QStringLiteral("pec"), fattPdfTesto(risposta.value(u"pec_recipient")));
    p.insert(QStringLiteral("cessionario"), cliente);
    ValueList out;
    for (const Value& v : righe) {
        const ValueMap& l = v.toMap();
        ValueMap r;
        if (const QString c = fattPdfTesto(l.value(u"item_code")); !c.isEmpty())
            r.insert(QStringLiteral("codice"), c);
        r.insert(QStringLiteral("descrizione"), fattPdfTesto(l.value(u"description")));
        const Value q = l.value(u"quantity"), pu = l.value(u"unit_price"), al = l.value(u"tax_rate");
        // Values that are not numbers take defaults: a line with only a unit price of 50 becomes
        // quantity 1 at 50 with rate 22.
        r.insert(QStringLiteral("quantita"), q.isNumber() ? q.toDouble() : 1.0);
        r.insert(QStringLiteral("prezzoUnitario"), pu.isNumber() ? pu.toDouble() : 0.0);
        r.insert(QStringLiteral("aliquota"), al.isNumber() ? al.toDouble() : 22.0);
        out.append(r);
    }
    p.insert(QStringLiteral("righe"), out);
    return p;
}
