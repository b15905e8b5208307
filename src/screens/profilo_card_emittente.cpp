// The issuer card of the profile screen: the data invoices carry as their issuer.
#include "screens/profilo_screen.h"

#include "core/errors.h"
#include "core/rules/cifre.h"
#include "core/rules/identificativi_fiscali.h"
#include "screens/profilo_ui.h"
#include "services/company_service.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the issuer card, keeps its verdict in step with the fields and fills them from a VAT
// number lookup. Edits lead to aggiornaEmittente(), which reads the widgets through mancanti() and
// erroreIdentificativi() and then picks the red, amber or green message. The lookup coroutine
// writes into the same fields, so its results go through the same check, and it leaves saving to
// the user. The VAT number field sits on another card of the screen, and m_cercaPiva is the flag
// that the coroutine and the refresh share.
QWidget* ProfiloScreen::_cardEmittente()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addLayout(ProfiloUi::testata(QStringLiteral("badge"), QStringLiteral("Dati per la fattura")));
    col->addWidget(ProfiloUi::nota(QStringLiteral("Sono i dati che compaiono sulla fattura come chi la emette, e che "
                                                  "vengono trasmessi all'Agenzia delle Entrate. Devono coincidere con la "
                                                  "tua visura."),
                                   BvColors::textDim()));
    m_compila = BvButtons::outlined(QStringLiteral("Compila dalla partita IVA"));
    // The pointer is not kept: aggiornaEmittente() finds this helper again with findChild(), so it
    // must stay a child of the button.
    new BvAttesaBottone(m_compila, BvAttesaBottone::Posto::Icona, BvIcon("auto_fix_high"), BvColors::pink);
    connect(m_compila, &QPushButton::clicked, this, [this] { _compilaDaPiva(); });
    col->addWidget(m_compila);
    m_nome = ProfiloUi::campo(col, QStringLiteral("Ragione sociale o nome e cognome"), QStringLiteral("ROSSI MARIO"));
    m_nome->setInputMethodHints(Qt::ImhUppercaseOnly);
    // textEdited fires for typing but not for setText(), so the mirroring done by impostaNome()
    // cannot call itself.
    connect(m_nome, &QLineEdit::textEdited, this, [this](const QString& t) { impostaNome(t); });
    m_cf = ProfiloUi::campo(col, QStringLiteral("Codice fiscale (se diverso dalla P.IVA)"),
                            QStringLiteral("RSSMRA80A01F205X"));
    m_cf->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_indirizzo = ProfiloUi::campo(col, QStringLiteral("Indirizzo della sede"), QStringLiteral("Via Roma 1"));
    ProfiloUi::rigaSede(col, &m_cap, &m_comune, &m_provincia);
    // textChanged also fires for setText(), so values copied in by the lookup refresh the summary
    // without an extra call.
    for (QLineEdit* e : {m_cf, m_indirizzo, m_cap, m_comune, m_provincia})
        connect(e, &QLineEdit::textChanged, this, [this] { aggiornaEmittente(); });
    m_erroreId = ProfiloUi::nota(QString(), BvColors::red);
    m_erroreId->setObjectName(QStringLiteral("erroreIdentificativi"));
    m_erroreId->hide();
    col->addWidget(m_erroreId);
    col->addSpacing(2);
    m_riepilogoMancano = ProfiloUi::riquadro(QStringLiteral("info_outline"), QString(), BvColors::amber, &m_riepilogoTesto);
    col->addWidget(m_riepilogoMancano);
    m_riepilogoOk = ProfiloUi::riquadro(QStringLiteral("check_circle"), QStringLiteral("Puoi emettere fatture."),
                                        BvColors::green);
    col->addWidget(m_riepilogoOk);
    return new GlassCard(w);
}

// Returns one message at a time: the tax code is checked once the VAT number passes. An empty
// string means no error, and _save() relies on that to let the profile through.
QString ProfiloScreen::erroreIdentificativi() const
{
    if (const auto e = IdentificativiFiscali::errorePartitaIva(m_piva->text()))
        return *e;
    return IdentificativiFiscali::erroreCodiceFiscale(m_cf->text()).value_or(QString());
}

// Fills a throwaway profile from the text on screen, so the answer covers edits that are not saved
// yet. The rule for what an invoice needs stays in ProfiloFiscale.
QStringList ProfiloScreen::mancanti() const
{
    ProfiloFiscale p;
    p.ragioneSociale = ProfiloUi::vuotoNull(m_nome->text());
    p.pIva = ProfiloUi::vuotoNull(m_piva->text());
    p.codiceFiscale = ProfiloUi::vuotoNull(m_cf->text());
    p.indirizzo = ProfiloUi::vuotoNull(m_indirizzo->text());
    p.cap = ProfiloUi::vuotoNull(m_cap->text());
    p.comune = ProfiloUi::vuotoNull(m_comune->text());
    p.provincia = ProfiloUi::vuotoNull(m_provincia->text());
    return p.datiEmittenteMancanti();
}

void ProfiloScreen::aggiornaEmittente()
{
    // Field signals can arrive while the cards are still being built, before the summary exists.
    if (!m_riepilogoMancano || !m_nome || !m_piva)
        return;
    const QStringList manca = mancanti();
    // A malformed identifier is not "ready to invoice", whatever else is there.
    const QString errore = erroreIdentificativi();
    m_erroreId->setText(errore);
    m_erroreId->setVisible(!errore.isEmpty());
    m_riepilogoMancano->setVisible(!manca.isEmpty());
    // With every field filled but a malformed VAT number, neither box shows, just the red line.
    // With a gap as well, red and amber appear together.
    m_riepilogoOk->setVisible(manca.isEmpty() && errore.isEmpty());
    if (!manca.isEmpty())
        m_riepilogoTesto->setText(QStringLiteral("Per emettere fatture manca: ") + manca.join(QStringLiteral(", ")) + u'.');
    m_compila->findChild<BvAttesaBottone*>()->setOccupato(m_cercaPiva);
    m_compila->setText(m_cercaPiva ? QStringLiteral("Cerco…") : QStringLiteral("Compila dalla partita IVA"));
}

QCoro::Task<> ProfiloScreen::_compilaDaPiva()
{
    const QString cifre = soloCifre(m_piva->text());
    if (cifre.size() < 11) {
        BvSnack::show(this, QStringLiteral("Inserisci prima la partita IVA (11 cifre)."));
        co_return;
    }
    // A second click during a lookup ends here, so two answers cannot compete for the fields.
    if (m_cercaPiva)
        co_return;
    QPointer<ProfiloScreen> self(this);
    m_cercaPiva = true;
    aggiornaEmittente();
    try {
        const std::optional<CompanyResult> r = co_await CompanyService::instance().perPiva(cifre);
        // The screen may have been destroyed during the wait, so this test comes before any member
        // is touched.
        if (!self)
            co_return;
        if (!r) {
            BvSnack::show(this, QStringLiteral("Non ho trovato questa partita IVA. Compila i campi a mano."));
        } else {
            if (!r->denominazione.isEmpty())
                impostaNome(r->denominazione);
            // A missing or empty value leaves the field alone, so a partial answer does not wipe
            // what the user typed.
            auto copia = [](QLineEdit* e, const std::optional<QString>& v) {
                if (v && !v->isEmpty())
                    e->setText(*v);
            };
            copia(m_indirizzo, r->indirizzo);
            copia(m_cap, r->cap);
            copia(m_comune, r->comune);
            copia(m_provincia, r->provincia);
            copia(m_cf, r->codiceFiscale);
            BvSnack::show(this, QStringLiteral("Dati compilati: controllali e salva."));
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Ricerca non riuscita: ") + errorText(e));
    }
    // Found, not found and failed all arrive here, which brings the button back from its busy
    // look.
    m_cercaPiva = false;
    aggiornaEmittente();
}
