#include "core/messaggi_pagamento.h"

#include "core/euro_format.h"

#include <QLocale>
#include <QRegularExpression>

namespace MessaggiPagamento {

namespace {

ValueMap blocco(const ScadenzaFattura& f, QStringView chiave)
{
    if (!f.payload())
        return {};
    const Value* v = f.payload()->find(chiave);
    return v && v->isMap() ? v->toMap() : ValueMap();
}

QString testo(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return v && !v->isNull() ? v->textForm().trimmed() : QString();
}

QString numero(const ScadenzaFattura& f)
{
    return f.numero() && !f.numero()->isEmpty() ? *f.numero() : QStringLiteral("—");
}

QString nome(const ScadenzaFattura& f)
{
    return f.controparte().trimmed().isEmpty() ? QStringLiteral("Cliente") : f.controparte();
}

QString data(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

const QString kDoppio = QStringLiteral("\n\n");

} // namespace

std::optional<QString> piva(const ScadenzaFattura& f)
{
    const QString p = testo(blocco(f, u"cessionario"), u"piva");
    if (!p.isEmpty())
        return p;
    const QString c = f.contropartePiva().value_or(QString()).trimmed();
    return c.isEmpty() ? std::nullopt : std::optional<QString>(c);
}

std::optional<QString> codiceFiscale(const ScadenzaFattura& f)
{
    const ValueMap c = blocco(f, u"cessionario");
    const Value* v = c.find(u"codiceFiscale");
    if (!v || v->isNull())
        return std::nullopt;
    return v->textForm();
}

QString pecPayload(const ScadenzaFattura& f)
{
    return testo(blocco(f, u"cessionario"), u"pec");
}

QString rigaPagamento(const QString& ibanRaggruppato, const QString& intestatario)
{
    QString r = QStringLiteral("IBAN ") + ibanRaggruppato;
    if (!intestatario.trimmed().isEmpty())
        r += QStringLiteral(" — intestato a ") + intestatario.trimmed();
    return r;
}

QString rigaPagamentoPayload(const ScadenzaFattura& f)
{
    const ValueMap p = blocco(f, u"pagamento");
    const QString iban = testo(p, u"iban");
    return iban.isEmpty() ? QString() : rigaPagamento(gruppi4(iban), testo(p, u"beneficiario"));
}

QString gruppi4(const QString& iban)
{
    QString s;
    for (const QChar c : iban)
        if (!c.isSpace())
            s.append(c.toUpper());
    QStringList gruppi;
    for (qsizetype i = 0; i < s.size(); i += 4)
        gruppi << s.mid(i, 4);
    return gruppi.join(u' ');
}

std::optional<QString> waNumero(const std::optional<QString>& telefono)
{
    if (!telefono)
        return std::nullopt;
    const QString t = telefono->trimmed();
    const bool internazionale = t.startsWith(u'+') || t.startsWith(QStringLiteral("00"));
    QString cifre;
    for (const QChar c : t)
        if (c >= u'0' && c <= u'9')
            cifre.append(c);
    if (cifre.startsWith(QStringLiteral("00")))
        cifre.remove(0, 2);
    if (cifre.isEmpty())
        return std::nullopt;
    if (!internazionale && cifre.startsWith(u'3') && cifre.size() <= 10)
        return QStringLiteral("39") + cifre;
    return cifre;
}

QString oggettoSollecito(const ScadenzaFattura& f)
{
    return QStringLiteral("Sollecito pagamento fattura n. ") + numero(f);
}

QString sollecitoFormale(const ScadenzaFattura& f, const QString& riga)
{
    QString t = QStringLiteral("Gentile ") + nome(f) + u',' + kDoppio +
                QStringLiteral("le ricordiamo cortesemente che la fattura n. ") + numero(f) + QStringLiteral(" del ") +
                data(f.data) + QStringLiteral(", di importo ") + euro2(f.residuo()) + QStringLiteral(" con scadenza ") +
                data(f.scadenza) + QStringLiteral(", risulta ancora da saldare.") + kDoppio;
    if (!riga.trimmed().isEmpty())
        t += QStringLiteral("Per il pagamento: ") + riga + kDoppio;
    t += QStringLiteral("La preghiamo di provvedere al pagamento appena possibile. Se ha già effettuato il versamento, "
                        "consideri questo messaggio come non inviato e ci scusiamo per il disturbo.") +
         kDoppio + QStringLiteral("Restiamo a disposizione per qualsiasi chiarimento.") + kDoppio +
         QStringLiteral("Cordiali saluti");
    return t;
}

QString sollecitoBreve(const ScadenzaFattura& f, const QString& riga)
{
    QString t = QStringLiteral("Buongiorno ") + nome(f) + QStringLiteral(", le ricordo che la fattura n. ") +
                numero(f) + QStringLiteral(" del ") + data(f.data) + QStringLiteral(" di ") + euro2(f.residuo()) +
                QStringLiteral(" (scadenza ") + data(f.scadenza) +
                QStringLiteral(") risulta ancora da saldare. Può provvedere appena possibile? ");
    if (!riga.trimmed().isEmpty())
        t += QStringLiteral("Per il pagamento: ") + riga + QStringLiteral(". ");
    t += QStringLiteral("Se ha già pagato, ignori pure questo messaggio. Grazie!");
    return t;
}

QString oggettoRicevuta(const ScadenzaFattura& f)
{
    return QStringLiteral("Pagamento ricevuto — fattura n. ") + numero(f);
}

double importoRicevuta(const ScadenzaFattura& f)
{
    if (f.pagata)
        return f.totale;
    const double acconti = f.totaleAcconti();
    return acconti > 0 ? acconti : f.totale;
}

QString ricevutaFormale(const ScadenzaFattura& f)
{
    return QStringLiteral("Gentile ") + nome(f) + u',' + kDoppio +
           QStringLiteral("confermiamo di aver ricevuto il pagamento della fattura n. ") + numero(f) +
           QStringLiteral(" del ") + data(f.data) + QStringLiteral(", di importo ") + euro2(importoRicevuta(f)) +
           QStringLiteral(". La ringraziamo.") + kDoppio +
           QStringLiteral("Restiamo a disposizione per qualsiasi esigenza.") + kDoppio +
           QStringLiteral("Cordiali saluti");
}

QString ricevutaBreve(const ScadenzaFattura& f)
{
    return QStringLiteral("Grazie ") + nome(f) +
           QStringLiteral("! Confermo di aver ricevuto il pagamento della fattura n. ") + numero(f) +
           QStringLiteral(" di ") + euro2(importoRicevuta(f)) + QStringLiteral(". A presto!");
}

bool indirizzoValido(const QString& indirizzo)
{
    static const QRegularExpression re(QStringLiteral(
        "^[^\\s@?&#/\\\\,;:<>\"()\\[\\]]+@[^\\s@?&#/\\\\,;:<>\"()\\[\\]]+\\.[^\\s@?&#/\\\\,;:<>\"()\\[\\]]+$"));
    return re.match(indirizzo).hasMatch();
}

std::optional<QUrl> linkMail(const QString& destinatario, const QString& oggetto, const QString& corpo)
{
    const QString a = destinatario.trimmed();
    if (!a.isEmpty() && !indirizzoValido(a))
        return std::nullopt;
    const QByteArray testo = "mailto:" + QUrl::toPercentEncoding(a, "@") +
                             "?subject=" + QUrl::toPercentEncoding(oggetto) + "&body=" + QUrl::toPercentEncoding(corpo);
    return QUrl::fromEncoded(testo, QUrl::StrictMode);
}

QUrl linkWhatsApp(const std::optional<QString>& numero, const QString& testo)
{
    const QByteArray t = "https://wa.me/" + numero.value_or(QString()).toLatin1() +
                         "?text=" + QUrl::toPercentEncoding(testo);
    return QUrl::fromEncoded(t, QUrl::StrictMode);
}

} // namespace MessaggiPagamento
