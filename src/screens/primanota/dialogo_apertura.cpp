/*
 * Lets the user type one opening balance per account, with a running total below, and hands the
 * balances back to the awaiting caller. The constructor builds a row for each entry it is given;
 * m_chiavi and m_campi are parallel lists, so the same index means the same account in both.
 * Saving reads every field and closes only if all of them are numbers. chiedi wraps the whole life
 * of the dialog and returns the stored result.
 */
#include "screens/primanota/dialogo_apertura.h"

#include "core/bv_importo.h"
#include "core/euro_format.h"
#include "screens/primanota/contabilita_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The nomeConto parameter is moved into m_nomeConto, so the body must call the member and not the
// parameter.
DialogoApertura::DialogoApertura(QWidget* context, int anno, const SaldiConti& iniziali, const SaldiConti& proposta,
                                 std::function<QString(const QString&)> nomeConto)
    : BvDialog(context, QStringLiteral("Saldo iniziale ") + QString::number(anno),
               QStringLiteral("Quanto avevi su ogni conto il 1° gennaio. La proposta è la chiusura del ") +
                   QString::number(anno - 1) +
                   QStringLiteral(": se in cassa avevi altro, correggila — il registro parte da questi numeri."))
    , m_nomeConto(std::move(nomeConto))
{
    setObjectName(QStringLiteral("dialogoApertura"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Rows come only from iniziali: an account found only in proposta gets no field.
    for (const auto& [chiave, valore] : iniziali.voci()) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(new BvLabel(m_nomeConto(chiave), {14, 600}), 1);
        auto* campo = new BvCampo(QString());
        campo->setObjectName(QStringLiteral("saldo:") + chiave);
        campo->edit()->setAlignment(Qt::AlignRight);
        campo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        campo->edit()->setText(bvImportoCampo(valore));
        campo->setMaximumWidth(200);
        // Connected after the text is filled in, because aggiornaTotale writes to m_totale, which
        // is not created until after this loop.
        connect(campo->edit(), &QLineEdit::textChanged, this, [this] { aggiornaTotale(); });
        riga->addWidget(campo);
        riga->addWidget(new BvLabel(QStringLiteral("€"), {14, 500, BvColors::textDim()}));
        col->addLayout(riga);
        m_chiavi.append(chiave);
        m_campi.append(campo);
    }
    auto* rigaTotale = new QHBoxLayout;
    rigaTotale->addWidget(new BvLabel(QStringLiteral("Totale di apertura"), {14, 700}), 1);
    m_totale = new BvLabel(QString(), {15, 800});
    m_totale->setObjectName(QStringLiteral("totaleApertura"));
    rigaTotale->addWidget(m_totale);
    col->addLayout(rigaTotale);
    if (!proposta.isEmpty()) {
        auto* rimetti = BvButtons::text(QStringLiteral("Rimetti la chiusura del ") + QString::number(anno - 1));
        rimetti->setObjectName(QStringLiteral("rimettiChiusura"));
        // proposta is captured by copy, since the constructor's reference may no longer be valid
        // at the click. Each changed text fires textChanged, so the total follows without a
        // separate call.
        connect(rimetti, &QPushButton::clicked, this, [this, proposta] {
            for (qsizetype i = 0; i < m_campi.size(); ++i)
                m_campi.at(i)->edit()->setText(bvImportoCampo(proposta.valore(m_chiavi.at(i))));
        });
        col->addWidget(rimetti, 0, Qt::AlignLeft);
    }
    m_messaggio = ContabilitaUi::messaggioDialogo();
    col->addWidget(m_messaggio);
    setContent(body);
    addAction(QStringLiteral("Annulla"), kDismissed);
    QPushButton* salvaB = addAction(QStringLiteral("Salva"), kDismissed);
    // Removes the click's existing connections to this dialog, so that salva alone decides whether
    // to close. It must come before the new connect, which it would otherwise remove too.
    disconnect(salvaB, &QPushButton::clicked, this, nullptr);
    connect(salvaB, &QPushButton::clicked, this, [this] { salva(); });
    // The initial texts were set before the signals were connected, so the first total has to be
    // computed here.
    aggiornaTotale();
}

QString DialogoApertura::messaggio() const
{
    // isVisibleTo ignores whether the dialog itself is on screen, so a message counts as soon as
    // its label has been shown.
    return m_messaggio->isVisibleTo(this) ? m_messaggio->text() : QString();
}

void DialogoApertura::aggiornaTotale()
{
    double totale = 0;
    // A field that cannot be read counts as 0 while typing: "100", "abc" and "50" total 150. salva
    // is stricter and refuses the same input.
    for (BvCampo* c : m_campi)
        totale += bvImportoLetto(c->text().trimmed()).value_or(0.0);
    m_totale->setText(euro2(totale));
}

void DialogoApertura::salva()
{
    // Values gather in a local object, and m_risultato is assigned only after the last field
    // passes. The first unreadable field stops the loop, names its account and leaves the dialog
    // open.
    SaldiConti out;
    for (qsizetype i = 0; i < m_campi.size(); ++i) {
        const std::optional<double> v = bvImportoLetto(m_campi.at(i)->text().trimmed());
        if (!v) {
            m_messaggio->setText(QStringLiteral("Il valore di \"") + m_nomeConto(m_chiavi.at(i)) +
                                 QStringLiteral("\" non è un numero."));
            m_messaggio->show();
            layoutPanel();
            return;
        }
        out.imposta(m_chiavi.at(i), *v);
    }
    // Must be set before done, because the finished handler in chiedi reads it.
    m_risultato = out;
    done(1);
}

QCoro::Task<std::optional<SaldiConti>> DialogoApertura::chiedi(QWidget* context, int anno, SaldiConti iniziali,
                                                               SaldiConti proposta,
                                                               std::function<QString(const QString&)> nomeConto)
{
    auto* d = new DialogoApertura(context, anno, iniziali, proposta, std::move(nomeConto));
    QPointer<DialogoApertura> dialogo(d);
    // Stays empty if the dialog ends without a successful save. It lives in the coroutine's frame,
    // so the handler can write to it by reference while exec is awaited.
    std::optional<SaldiConti> esito;
    // The result is taken as the dialog ends, before it is deleted.
    connect(d, &BvOverlay::finished, d, [d, &esito](int) { esito = d->risultato(); });
    co_await d->exec();
    co_return esito;
}
