#include "screens/fatture/dialogo_invia_cliente.h"

#include "services/fatture/email_cortesia_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_riquadro.h"
#include "widgets/bv_snack.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kInvia = 1;

} // namespace

DialogoInviaCliente::DialogoInviaCliente(QWidget* context, const QString& proposto, bool fiscale)
    : BvDialog(context, QStringLiteral("Invia al cliente"))
{
    setObjectName(QStringLiteral("dialogoInviaCliente"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(new BvLabel(QStringLiteral("Email del cliente:"), {14, 500, BvColors::textDim()}));

    m_campo = new QLineEdit(proposto);
    m_campo->setObjectName(QStringLiteral("emailCliente"));
    m_campo->setPlaceholderText(QStringLiteral("cliente@esempio.it"));
    m_campo->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    col->addWidget(m_campo);
    m_errore = new BvLabel(QString(), {13, 600, BvColors::red});
    m_errore->setObjectName(QStringLiteral("erroreEmail"));
    m_errore->setWordWrap(true);
    col->addWidget(m_errore);

    m_avviso = new BvRiquadro(QStringLiteral("warning_amber"), testoAvvisoPec(fiscale), BvColors::amber);
    m_avviso->setObjectName(QStringLiteral("avvisoPec"));
    col->addWidget(m_avviso);
    setContent(body);

    m_annulla = addAction(QStringLiteral("Annulla"), kDismissed);
    m_invia = addAction(QStringLiteral("Invia"), kInvia);
    connect(m_campo, &QLineEdit::textChanged, this, [this] { aggiorna(); });
    aggiorna();
}

QString DialogoInviaCliente::testoAvvisoPec(bool fiscale)
{
    return QStringLiteral("Questo è un indirizzo PEC. Il messaggio parte come posta ordinaria, quindi non riceverai "
                          "nessuna ricevuta di consegna, e le PEC impostate per rifiutare la posta ordinaria lo "
                          "scartano senza avvisare.\n\n") +
           (fiscale ? QStringLiteral("Meglio usare l'email normale del cliente: la fattura vera gli arriva comunque "
                                     "dallo SdI.")
                    : QStringLiteral("Meglio usare l'email normale del cliente."));
}

void DialogoInviaCliente::aggiorna()
{
    const bool pec = EmailCortesiaService::indirizzoPec(m_campo->text());
    m_avviso->setVisible(pec);
    m_invia->setText(pec ? QStringLiteral("Invia comunque") : QStringLiteral("Invia"));
    // An address no mail server takes is refused here, where it is typed.
    const std::optional<QString> errore = EmailCortesiaService::erroreAlCampo(m_campo->text());
    m_errore->setText(errore.value_or(QString()));
    m_errore->setVisible(errore.has_value());
    m_invia->setEnabled(!errore);
}

QCoro::Task<std::optional<QString>> DialogoInviaCliente::chiedi(QWidget* context, QString proposto, bool fiscale)
{
    auto* d = new DialogoInviaCliente(context, proposto, fiscale);
    auto testo = std::make_shared<QString>();
    connect(d, &BvOverlay::finished, d, [d, testo](int) { *testo = d->m_campo->text(); });
    d->open();
    d->m_campo->setFocus();
    const int esito = co_await d->exec();
    if (esito != kInvia)
        co_return std::nullopt;
    co_return std::optional<QString>(*testo);
}

QCoro::Task<> inviaEmailCortesia(QWidget* context, PayloadFattura payload, QString titolo, bool fiscale,
                                 QString linkFirma, QString stato, bool trasmessa)
{
    QPointer<QWidget> schermo(context);
    // The messenger is the window: outcomes still show when the calling screen has gone.
    QPointer<QWidget> finestra(context->window());
    auto avvisa = [finestra](const QString& testo) {
        if (finestra)
            BvSnack::show(finestra, testo);
    };
    EmailCortesiaService& servizio = EmailCortesiaService::instance();
    if (!EmailCortesiaService::stradaEmail()) {
        avvisa(EmailCortesiaService::motivoSalvataggio());
        const std::optional<QString> esito = co_await servizio.salva(payload, titolo, fiscale, stato, trasmessa);
        if (esito)
            avvisa(*esito);
        co_return;
    }
    const IndirizzoProposto proposto = co_await servizio.indirizzoProposto(payload);
    if (!schermo)
        co_return;
    // A failed lookup is said, and the dialog still opens with what the invoice itself gives.
    if (proposto.errore)
        avvisa(*proposto.errore);
    const std::optional<QString> scelto = co_await DialogoInviaCliente::chiedi(schermo, proposto.indirizzo, fiscale);
    if (!scelto || !schermo)
        co_return;
    if (const std::optional<QString> motivo = EmailCortesiaService::motivoRifiuto(*scelto)) {
        avvisa(*motivo);
        co_return;
    }
    avvisa(QStringLiteral("Invio email in corso…"));
    avvisa(co_await servizio.invia(payload, titolo, *scelto, fiscale, stato, trasmessa, linkFirma));
}
