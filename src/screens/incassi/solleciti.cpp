#include "screens/incassi/solleciti.h"

#include "core/errors.h"
#include "core/messaggi_pagamento.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "services/anagrafica/clienti_service.h"
#include "services/profilo/dati_pagamento_service.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_voce.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace {

using namespace std::chrono_literals;
namespace M = MessaggiPagamento;

// "email", "pec" or "whatsapp"; empty when the sheet was closed.
QCoro::Task<QString> scegliCanale(QWidget* context, bool sollecito)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("sceltaCanale"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 16, 16, 16);
    auto* testa = new QHBoxLayout;
    auto* icona = new QLabel;
    icona->setPixmap(BvIcon(sollecito ? "notifications_active" : "verified").pixmap(24, BvColors::pink));
    testa->addWidget(icona);
    testa->addWidget(new BvLabel(sollecito ? QStringLiteral("Sollecita il pagamento")
                                           : QStringLiteral("Invia la ricevuta"),
                                 {18, 700}),
                     1);
    col->addLayout(testa);
    BvSheet* sheet = nullptr;
    auto voce = [&](const char* ic, const QString& t, const QString& sotto, int esito) {
        auto* v = new BvVoce(ic, t, sotto, [&sheet, esito] { sheet->done(esito); });
        v->setObjectName(QStringLiteral("canale:") + t);
        col->addWidget(v);
    };
    voce("mail_outline", QStringLiteral("Email"), QStringLiteral("Apre il compositore già pronto"), 1);
    if (sollecito)
        voce("verified_user", QStringLiteral("PEC"),
             QStringLiteral("All'indirizzo PEC del cliente — scegli la tua PEC come mittente"), 2);
    voce("chat", QStringLiteral("WhatsApp"), QStringLiteral("Apre la chat col messaggio già scritto"), 3);
    sheet = new BvSheet(context, w);
    sheet->open();
    const int r = co_await sheet->exec();
    co_return r == 1 ? QStringLiteral("email")
    : r == 2         ? QStringLiteral("pec")
    : r == 3         ? QStringLiteral("whatsapp")
                     : QString();
}

void apri(QPointer<QWidget> context, const QUrl& url, const QString& nessunaApp, const QString& fallito)
{
    bool ok = false;
    try {
        ok = Platform::urlLauncher().open(url);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[solleciti] link non aperto:" << errorText(e);
        if (context)
            BvSnack::show(context, fallito, 4000ms);
        return;
    }
    if (!ok && context)
        BvSnack::show(context, nessunaApp, 4000ms);
}

QCoro::Task<> viaEmail(QPointer<QWidget> context, ScadenzaFattura f, QString oggetto, QString corpo,
                       QString forzato = {})
{
    QString a = forzato.trimmed();
    if (a.isEmpty()) {
        try {
            a = (co_await ClientiService::instance().emailCliente(M::codiceFiscale(f), M::piva(f))).value_or(QString());
            if (a.isEmpty())
                a = M::pecPayload(f);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[solleciti] indirizzo del cliente non letto:" << errorText(e);
            a.clear();
        }
    }
    std::optional<QUrl> url = M::linkMail(a, oggetto, corpo);
    if (!url) {
        // Not an address: the user writes the recipient in the mail application.
        qWarning().noquote() << "[solleciti] destinatario scartato: non è un indirizzo";
        url = M::linkMail(QString(), oggetto, corpo);
    }
    if (context)
        apri(context, *url, QStringLiteral("Nessuna app di posta trovata sul dispositivo."),
             QStringLiteral("Non riesco ad aprire l'email."));
}

QCoro::Task<> viaWhatsApp(QPointer<QWidget> context, ScadenzaFattura f, QString testo)
{
    std::optional<QString> telefono;
    try {
        telefono = co_await ClientiService::instance().telefonoCliente(M::codiceFiscale(f), M::piva(f));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[solleciti] telefono del cliente non letto:" << errorText(e);
    }
    if (context)
        apri(context, M::linkWhatsApp(M::waNumero(telefono), testo),
             QStringLiteral("WhatsApp non è installato sul dispositivo."),
             QStringLiteral("Non riesco ad aprire WhatsApp."));
}

QCoro::Task<QString> rigaPagamento(ScadenzaFattura f)
{
    const QString daFattura = M::rigaPagamentoPayload(f);
    if (!daFattura.isEmpty())
        co_return daFattura;
    try {
        const std::optional<ContoPagamento> conto = co_await DatiPagamentoService::instance().contoPredefinito();
        if (conto && !conto->iban.trimmed().isEmpty())
            co_return M::rigaPagamento(conto->ibanFormattato(), conto->intestatario);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[solleciti] conto predefinito non letto:" << errorText(e);
    }
    co_return QString();
}

} // namespace

QCoro::Task<> sollecitaPagamento(QWidget* context, ScadenzaFattura f)
{
    QPointer<QWidget> ctx(context);
    const QString canale = co_await scegliCanale(context, true);
    if (canale.isEmpty() || !ctx)
        co_return;
    const QString riga = co_await rigaPagamento(f);
    const QString oggetto = M::oggettoSollecito(f);
    if (canale == u"whatsapp") {
        co_await viaWhatsApp(ctx, f, M::sollecitoBreve(f, riga));
    } else if (canale == u"pec") {
        QString pec = M::pecPayload(f);
        if (pec.isEmpty()) {
            try {
                pec = (co_await ClientiService::instance().pecCliente(M::codiceFiscale(f), M::piva(f)))
                          .value_or(QString())
                          .trimmed();
            } catch (const std::exception& e) {
                qWarning().noquote() << "[solleciti] PEC del cliente non letta:" << errorText(e);
            }
        }
        if (pec.isEmpty()) {
            if (ctx)
                BvSnack::show(ctx,
                              QStringLiteral("Questo cliente non ha una PEC. Aprilo in anagrafica e usa \"Completa "
                                             "dalla P.IVA\" per recuperarla."),
                              4000ms);
            co_return;
        }
        co_await viaEmail(ctx, f, oggetto, M::sollecitoFormale(f, riga), pec);
    } else {
        co_await viaEmail(ctx, f, oggetto, M::sollecitoFormale(f, riga));
    }
}

QCoro::Task<> ringraziaPagamento(QWidget* context, ScadenzaFattura f)
{
    QPointer<QWidget> ctx(context);
    const QString canale = co_await scegliCanale(context, false);
    if (canale.isEmpty() || !ctx)
        co_return;
    if (canale == u"email")
        co_await viaEmail(ctx, f, M::oggettoRicevuta(f), M::ricevutaFormale(f));
    else
        co_await viaWhatsApp(ctx, f, M::ricevutaBreve(f));
}
