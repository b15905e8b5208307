/*
 * Builds the card with the invoice issuer's data, where the six line edits are themselves the
 * store and only the VAT number sits in a member, m_piva. riempi() loads the fields and applica()
 * copies them out, while corrente() joins them with m_piva into a temporary state on which the
 * missing-data and identifier checks run. A field change leads to aggiorna(), which turns those
 * checks into the red note and the two summary boxes. A lookup by VAT number ends in compilaDa(),
 * which writes into the same fields.
 */
#include "screens/profilo/emittente_card.h"

#include "screens/profilo/profilo_ui.h"
#include "screens/profilo/ricerca_per_piva.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/glass_card.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EmittenteCard::EmittenteCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardEmittente"));
    // Has to exist before the first aggiorna(), which asks it through cercando() whether a lookup
    // is running.
    m_ricerca = new RicercaPerPiva(this, DettaglioImpresa::anagrafica,
                                   QStringLiteral("Non ho trovato questa partita IVA. Compila i campi a mano."));
    connect(m_ricerca, &RicercaPerPiva::occupataCambiata, this, &EmittenteCard::aggiorna);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addLayout(ProfiloUi::testata(QStringLiteral("badge"), QStringLiteral("Dati per la fattura")));
    col->addWidget(
        ProfiloUi::nota(QStringLiteral("Sono i dati che compaiono sulla fattura come chi la emette, e che "
                                       "vengono trasmessi all'Agenzia delle Entrate. Devono coincidere con la "
                                       "tua visura."),
                        BvColors::textDim()));
    m_compila = BvButtons::outlined(QStringLiteral("Compila dalla partita IVA"));
    m_compila->setObjectName(QStringLiteral("compilaDaPiva"));
    // No member keeps this object: aggiorna() finds it again with findChild(), so it must stay a
    // descendant of m_compila.
    new BvAttesaBottone(m_compila, BvAttesaBottone::Posto::Icona, BvIcon("auto_fix_high"), BvColors::pink);
    connect(m_compila, &QPushButton::clicked, this, [this] { compilaDaPiva(); });
    col->addWidget(m_compila);
    m_nome = ProfiloUi::campo(col, QStringLiteral("Ragione sociale o nome e cognome"), QStringLiteral("ROSSI MARIO"));
    m_nome->setObjectName(QStringLiteral("nomeEmittente"));
    m_nome->setInputMethodHints(Qt::ImhUppercaseOnly);
    // textEdited fires for typing but not for setText(), so a name set through impostaNome() is
    // not echoed back as nomeScritto.
    connect(m_nome, &QLineEdit::textEdited, this, [this](const QString& t) { Q_EMIT nomeScritto(t); });
    m_cf = ProfiloUi::campo(col, QStringLiteral("Codice fiscale (se diverso dalla P.IVA)"),
                            QStringLiteral("RSSMRA80A01F205X"));
    m_cf->setObjectName(QStringLiteral("codiceFiscale"));
    m_cf->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_indirizzo = ProfiloUi::campo(col, QStringLiteral("Indirizzo della sede"), QStringLiteral("Via Roma 1"));
    m_indirizzo->setObjectName(QStringLiteral("indirizzo"));
    // Fills in the three pointers, which are null until here, so it must precede the loop that
    // connects them.
    ProfiloUi::rigaSede(col, &m_cap, &m_comune, &m_provincia);
    for (QLineEdit* e : {m_nome, m_cf, m_indirizzo, m_cap, m_comune, m_provincia})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // The card is refreshed first, so a listener of modificato() already finds it up to
            // date.
            aggiorna();
            Q_EMIT modificato();
        });
    m_erroreId = ProfiloUi::nota(QString(), BvColors::red);
    m_erroreId->setObjectName(QStringLiteral("erroreIdentificativi"));
    m_erroreId->hide();
    col->addWidget(m_erroreId);
    col->addSpacing(2);
    m_mancano = ProfiloUi::riquadro(QStringLiteral("info_outline"), QString(), BvColors::amber, &m_testoMancano);
    m_mancano->setObjectName(QStringLiteral("riepilogoMancano"));
    col->addWidget(m_mancano);
    m_pronto = ProfiloUi::riquadro(QStringLiteral("check_circle"), QStringLiteral("Puoi emettere fatture."),
                                   BvColors::green);
    m_pronto->setObjectName(QStringLiteral("riepilogoPronto"));
    col->addWidget(m_pronto);
    esterno->addWidget(new GlassCard(w));
    aggiorna();
}

void EmittenteCard::riempi(const ProfiloInModifica& stato)
{
    // Without the blockers, each setText() would run aggiorna() on a mix of old and new values and
    // report a mere load as a user change. One explicit refresh at the end replaces them.
    const QSignalBlocker b1(m_nome), b2(m_cf), b3(m_indirizzo), b4(m_cap), b5(m_comune), b6(m_provincia);
    m_nome->setText(stato.ragioneSociale);
    m_cf->setText(stato.codiceFiscale);
    m_indirizzo->setText(stato.indirizzo);
    m_cap->setText(stato.cap);
    m_comune->setText(stato.comune);
    m_provincia->setText(stato.provincia);
    m_piva = stato.pIva;
    aggiorna();
}

// Leaves stato.pIva alone, because this card has no field for it; corrente() adds the number
// itself.
void EmittenteCard::applica(ProfiloInModifica& stato) const
{
    stato.ragioneSociale = m_nome->text();
    stato.codiceFiscale = m_cf->text();
    stato.indirizzo = m_indirizzo->text();
    stato.cap = m_cap->text();
    stato.comune = m_comune->text();
    stato.provincia = m_provincia->text();
}

ProfiloInModifica EmittenteCard::corrente() const
{
    // Starts from a default state, so the checks see nothing of the profile beyond the issuer
    // fields and the VAT number.
    ProfiloInModifica s;
    applica(s);
    s.pIva = m_piva;
    return s;
}

void EmittenteCard::setPartitaIva(const QString& piva)
{
    m_piva = piva;
    aggiorna();
}

void EmittenteCard::impostaNome(const QString& nome)
{
    // An equal name returns early, which leaves the cursor where it is. A different one is written
    // with signals blocked, so neither modificato() nor nomeScritto() is emitted.
    if (m_nome->text() == nome)
        return;
    const QSignalBlocker b(m_nome);
    m_nome->setText(nome);
    aggiorna();
}

bool EmittenteCard::cercando() const
{
    return m_ricerca->occupata();
}

QStringList EmittenteCard::mancanti() const
{
    return corrente().mancanti();
}

QString EmittenteCard::erroreIdentificativi() const
{
    return corrente().erroreIdentificativi().value_or(QString());
}

void EmittenteCard::aggiorna()
{
    const QStringList manca = mancanti();
    // A malformed identifier is not "ready to invoice", whatever else is there.
    const QString errore = erroreIdentificativi();
    m_erroreId->setText(errore);
    m_erroreId->setVisible(!errore.isEmpty());
    m_mancano->setVisible(!manca.isEmpty());
    // The three outcomes are separate: with nothing missing but a malformed tax code, both boxes
    // are hidden and only the red note shows. With "A" and "B" missing, the amber box ends in
    // "manca: A, B."
    m_pronto->setVisible(manca.isEmpty() && errore.isEmpty());
    if (!manca.isEmpty())
        m_testoMancano->setText(QStringLiteral("Per emettere fatture manca: ") + manca.join(QStringLiteral(", ")) +
                                u'.');
    m_compila->findChild<BvAttesaBottone*>()->setOccupato(cercando());
    m_compila->setText(cercando() ? QStringLiteral("Cerco…") : QStringLiteral("Compila dalla partita IVA"));
}

QCoro::Task<> EmittenteCard::compilaDaPiva()
{
    // Searches for the number last given to setPartitaIva() or riempi(). The result is moved into
    // compilaDa(), which takes it by value so that its coroutine owns the data.
    return m_ricerca->cerca(m_piva, [this](CompanyResult impresa) { return compilaDa(std::move(impresa)); });
}

QCoro::Task<> EmittenteCard::compilaDa(CompanyResult impresa)
{
    if (!impresa.denominazione.isEmpty()) {
        impostaNome(impresa.denominazione);
        // impostaNome() blocks the field's signals, so the new name has to be announced by hand.
        Q_EMIT nomeScritto(impresa.denominazione);
    }
    auto copia = [](QLineEdit* e, const std::optional<QString>& v) {
        // An absent or empty value keeps what the user typed: if the result has an address but no
        // postcode, the address is replaced and the postcode stays. These writes are not blocked,
        // so each text that really changes refreshes the card and emits modificato().
        if (v && !v->isEmpty())
            e->setText(*v);
    };
    copia(m_indirizzo, impresa.indirizzo);
    copia(m_cap, impresa.cap);
    copia(m_comune, impresa.comune);
    copia(m_provincia, impresa.provincia);
    copia(m_cf, impresa.codiceFiscale);
    BvSnack::show(this, QStringLiteral("Dati compilati: controllali e salva."));
    co_return;
}
