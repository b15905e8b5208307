/*
 * Builds the invoice editor page and ties its cards to a SessioneEditorFattura, which holds the
 * document being edited. Card callbacks write to the session. When the session reports a change,
 * ridisegna() copies the whole state back into the widgets and ends with aggiornaAzioni(), which
 * picks the buttons, the banner and, in the narrow Duo view, the action rail that replaces them.
 * Buttons and rail both run through esegui(), and a refused action comes back through snack(),
 * which leads the user to the field at fault. The session must exist before the cards are built,
 * because some of them read its state while being made.
 */
#include "screens/fatture/fattura_nuova_screen.h"

#include "core/catalogs/oggetto_sociale.h"
#include "core/fatture/testi_editor.h"
#include "core/italian_format.h"
#include "core/rules/codice_destinatario.h"
#include "core/rules/iban_check.h"
#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/fatture/bollo_card.h"
#include "screens/fatture/cliente_card.h"
#include "screens/fatture/dialoghi_editor.h"
#include "screens/fatture/dialogo_invia_cliente.h"
#include "screens/fatture/dialogo_riga.h"
#include "screens/fatture/editor_ui.h"
#include "screens/fatture/fascia_emittente.h"
#include "screens/fatture/pagamento_card.h"
#include "screens/fatture/righe_card.h"
#include "screens/fatture/scelta_invio_card.h"
#include "screens/fatture/suggerimenti_cliente.h"
#include "screens/profilo/profilo_screen.h"
#include "services/comuni/messaggio_errore.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "services/listino/listino_service.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_page.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_togli.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_card.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Travels as a plain int through the button and rail callbacks into esegui(), so a new value also
// needs a case there or the tap does nothing.
enum Azione { kValida, kEmetti, kSalvaDocumento, kSalvaSenzaSdi };

// These texts are keys as well as labels: azioni() reports them and pulsante() finds a button by
// comparing with them, so buttons, rail and lookups have to share the same constants.
const QString kValidaTesto = QStringLiteral("Valida");
const QString kEmettiTesto = QStringLiteral("Emetti");
const QString kSalvaInviaTesto = QStringLiteral("Salva e invia al cliente");

// A date shown in a field that is not typed: a tap opens the picker.
QPushButton* campoData(const QString& nome)
{
    auto* b = new QPushButton;
    b->setObjectName(nome);
    b->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the alpha channel in the colour written to the style sheet; the default form
    // of QColor::name() drops it and the translucent border and fill would turn solid.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 10px;"
                                    " border: 1px solid %1; background: %2;"
                                    " color: white; font-size: 14px; font-weight: 400; }"
                                    "QPushButton:hover { border-color: %3; }")
                         .arg(BvColors::glassBorder().name(QColor::HexArgb),
                              bvAlpha(BvColors::white, 0.06).name(QColor::HexArgb),
                              bvAlpha(BvColors::pink, 0.6).name(QColor::HexArgb)));
    return b;
}

// Stacks a caption over a control that has none of its own. The returned widget has no parent yet:
// the layout it is added to takes it over, and the field goes with it.
QWidget* conDidascalia(const QString& etichetta, QWidget* campo)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // The same caption as a field of the kit, so the two stand level.
    auto* l = new BvLabel(etichetta, {13, 500, BvColors::lavender});
    l->setContentsMargins(2, 0, 2, 0);
    col->addWidget(l);
    col->addWidget(campo);
    return w;
}

} // namespace

// The order matters: session first, then the widgets that read it, then the signals whose slots
// touch those widgets, and last the first drawing and the opening of the session.
FatturaNuovaScreen::FatturaNuovaScreen(const QString& tipo, const PrefillFattura& prefill, QWidget* parent)
    : GlassBackground(nullptr, parent), m_tipo(tipo)
{
    setObjectName(QStringLiteral("fatturaNuovaScreen"));
    m_sessione = new SessioneEditorFattura(tipo, prefill, this, this);
    m_suggerimenti = new SuggerimentiCliente(this);
    const EditorFattura& s = m_sessione->stato();
    // An empty modificaId counts as a new document and keeps the plain title. With a titoloDoc of
    // "Fattura", a modificaId and the number " 12 ", the bar reads "Modifica fattura n. 12".
    QString titoloBarra = s.genere.titoloDoc;
    if (prefill.modificaId && !prefill.modificaId->isEmpty())
        titoloBarra = QStringLiteral("Modifica ") + s.genere.titoloDoc.toLower() + QStringLiteral(" n. ") +
                      prefill.numero.trimmed();
    m_barra = new BvBarraTitolo(titoloBarra);
    setChild(bvPaginaConBarra(m_barra, costruisci()));

    // A change of content redraws everything, while a change of busy or ready state touches only
    // what aggiornaAzioni() governs, so the fields are not rewritten for it.
    connect(m_sessione, &SessioneEditorFattura::cambiato, this, &FatturaNuovaScreen::ridisegna);
    connect(m_sessione, &SessioneEditorFattura::occupatoCambiato, this, &FatturaNuovaScreen::aggiornaAzioni);
    connect(m_sessione, &SessioneEditorFattura::prontoCambiato, this, &FatturaNuovaScreen::aggiornaAzioni);
    connect(m_sessione, &SessioneEditorFattura::nuovoDocumentoIniziato, this, [this] {
        m_suggerimenti->chiudi();
        // The refusals were about the document just issued.
        for (BvCampo* c : findChildren<BvCampo*>())
            c->setErrore(QString());
        if (m_erroreAttivita)
            m_erroreAttivita->hide();
        // The document just started becomes the new point of comparison: modificheNonSalvate()
        // answers false until the user edits again, and ridisegna() goes back to moving m_base
        // along with what gets loaded.
        m_toccato = false;
        m_base = stato().payload();
    });
    connect(m_sessione, &SessioneEditorFattura::chiudi, this, &FatturaNuovaScreen::chiudi);
    // The task returned by offriEmail() is dropped here and the coroutine carries on by itself. It
    // takes its InvioCortesia by value because the signal's reference need not last beyond the
    // first suspension.
    connect(m_sessione, &SessioneEditorFattura::emissioneConclusa, this,
            [this](const InvioCortesia& invio) { offriEmail(invio); });
    connect(m_sessione, &SessioneEditorFattura::salvataSenzaSdi, this,
            [this](const InvioCortesia& invio) { inviaEChiudi(invio); });
    connect(m_suggerimenti, &SuggerimentiCliente::cambiati, this, [this] {
        m_cliente->mostraSuggerimenti(m_suggerimenti->salvati(), m_suggerimenti->registro(),
                                      m_suggerimenti->cercando());
    });
    // Drawn once by hand, so the widgets show what the session holds from the start, without
    // counting on apri() to signal a change.
    ridisegna();
    m_sessione->apri();
}

FatturaNuovaScreen::~FatturaNuovaScreen() = default;

// Makes the screen without a parent and pushes it on the navigator reached from `context`. The
// returned pointer lets the caller connect to chiuso, which is emitted before the page is popped.
FatturaNuovaScreen* FatturaNuovaScreen::apri(QWidget* context, const QString& tipo, const PrefillFattura& prefill)
{
    auto* screen = new FatturaNuovaScreen(tipo, prefill);
    BvNavigator::push(context, screen);
    return screen;
}

const EditorFattura& FatturaNuovaScreen::stato() const
{
    return m_sessione->stato();
}

QString FatturaNuovaScreen::titolo() const
{
    return m_barra->titolo();
}

// Runs once, from the constructor. The cards are then kept for the life of the screen and shown or
// hidden as needed; what they display is filled in by ridisegna(), so nothing here has to set
// field contents.
QWidget* FatturaNuovaScreen::costruisci()
{
    auto* colonna = new QWidget;
    auto* col = new QVBoxLayout(colonna);
    col->setContentsMargins(20, 8, 20, 28);
    col->setSpacing(14);

    m_fascia = new FasciaEmittente([this] { completaDatiEmittente(); });
    col->addWidget(m_fascia);
    col->addWidget(cardAttivita());
    col->addWidget(cardNumeroData());

    ClienteCard::Azioni ac;
    ac.onCliente = [this](const ClienteFattura& c) { modifica().imposta(&EditorFattura::cliente, c); };
    // The registered customers are read from the state at each search, not captured when the card
    // is built, so a list that arrives later is used too.
    ac.onDenominazione = [this](const QString& t) { m_suggerimenti->cerca(t, stato().clientiRegistro); };
    ac.onDaAnagrafica = [this] { scegliCliente(); };
    ac.erroreCodice = [this](const ClienteFattura& c) { return erroreCodice(c); };
    // The customer comes by reference and is used up before the suggestions are closed, so nothing
    // here depends on what chiudi() does to their lists. Focus is dropped only if it sits inside
    // this screen; a field elsewhere in the application keeps it.
    ac.onSuggerimento = [this](const ClienteAnagrafica& c) {
        applicaCliente(c);
        m_suggerimenti->chiudi();
        if (QWidget* w = QApplication::focusWidget(); w && isAncestorOf(w))
            w->clearFocus();
    };
    m_cliente = new ClienteCard(std::move(ac));
    col->addWidget(m_cliente);
    col->addWidget(cardStornata());

    // The index a removal brings back is the position in the rows last passed to setRighe(), so
    // the card has to keep the order of s.righe.
    m_righe = new RigheCard([this] { aggiungiRiga(); },
                            [this](int i) { modifica().applica([i](EditorFattura& s) { s.rimuoviRiga(i); }); });
    col->addWidget(m_righe);
    m_bollo = new BolloCard([this](bool alCliente) {
        modifica().applica([alCliente](EditorFattura& s) { s.scegliAddebitoBollo(alCliente); });
    });
    col->addWidget(m_bollo);

    PagamentoCard::Azioni ap;
    // Turns a pointer to a member of EditorFattura into a callback that stores its argument in
    // that member. Both lambdas are generic, so one helper serves text and yes/no fields alike,
    // and the inner one copies `c` and `this` because it outlives this method.
    auto campo = [this](auto c) { return [this, c](const auto& v) { modifica().imposta(c, v); }; };
    ap.onMetodo = [this](const QString& v) { modifica().setMetodo(v); };
    // The edit borrows `v` by reference, so it relies on applica() running it before returning. An
    // edit kept for later would need its own copy.
    ap.onConto = [this](const QString& v) { modifica().applica([&v](EditorFattura& s) { s.scegliConto(v); }); };
    ap.onBeneficiario = campo(&EditorFattura::beneficiario);
    ap.onIban = campo(&EditorFattura::iban);
    ap.onTermine = [this](const QString& v) { modifica().setTermine(v); };
    ap.onNumeroRate = [this](const QString& v) { modifica().setNumeroRate(v); };
    ap.onOgniGiorni = campo(&EditorFattura::ogniGiorni);
    ap.onFineMese = campo(&EditorFattura::fineMeseRate);
    ap.onGiaPagata = campo(&EditorFattura::giaPagata);
    ap.onNote = campo(&EditorFattura::note);
    m_pagamento = new PagamentoCard(std::move(ap));
    col->addWidget(m_pagamento);

    m_sceltaInvio = new SceltaInvioCard(
        [this](bool trasmetti) { modifica().imposta(&EditorFattura::trasmetti, trasmetti); });
    // Decided once, since it hangs on the document type given at construction. For other types the
    // choice stays hidden and ridisegna() still fills it, with no visible effect.
    m_sceltaInvio->setVisible(m_tipo == QLatin1String("fattura"));
    col->addWidget(m_sceltaInvio);

    col->addWidget(barraAzioni());
    // Created empty: aggiornaAzioni() writes its text and colour, because both depend on the type
    // and on whether the document is to be transmitted.
    m_banner = new BvLabel(QString(), {12, 500, BvColors::textMut(), 1.4});
    m_banner->setObjectName(QStringLiteral("bannerEditor"));
    m_banner->setWordWrap(true);
    m_banner->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_banner);
    // Takes up the spare height, so on a tall window the cards stay packed at the top instead of
    // spreading out.
    col->addStretch(1);
    return new BvColonnaScorrevole(colonna, 900);
}

// Makes only the empty card with its heading. The selector is added by ridisegna(), because its
// entries depend on the profile, which may not be there yet.
QWidget* FatturaNuovaScreen::cardAttivita()
{
    BvLabel* intestazione = nullptr;
    GlassCard* c = EditorUi::card(QStringLiteral("Attività"), nullptr, &intestazione);
    // The cast is unchecked: it holds as long as EditorUi::card() builds its heading as a
    // BvOcchiello.
    m_titoloAttivita = static_cast<BvOcchiello*>(intestazione);
    m_cardAttivita = c;
    m_cardAttivita->setObjectName(QStringLiteral("cardAttivita"));
    // Set here only: ridisegna() fills the card for fiscal documents but does not revisit its
    // visibility.
    m_cardAttivita->setVisible(stato().fiscale());
    return c;
}

QWidget* FatturaNuovaScreen::cardNumeroData()
{
    GlassCard* c = EditorUi::card(QStringLiteral("Numero e data"));
    BvCampo* numero = EditorUi::campo(QStringLiteral("Numero"), QStringLiteral("numeroDocumento"),
                                      QStringLiteral("Solo cifre"));
    m_numero = numero->edit();
    // The hint merely suggests a digit keyboard on touch devices; the validator below is what
    // refuses a letter. It also accepts an empty field, so a blank number is not stopped here.
    m_numero->setInputMethodHints(Qt::ImhDigitsOnly);
    static const QRegularExpression cifre(QStringLiteral("\\d*"));
    m_numero->setValidator(new QRegularExpressionValidator(cifre, m_numero));
    // textEdited fires for the user's typing but not for setText(), so the redraw that follows an
    // edit does not come back as another edit or mark the document as touched.
    connect(m_numero, &QLineEdit::textEdited, this,
            [this](const QString& t) { modifica().imposta(&EditorFattura::numero, t); });
    m_data = campoData(QStringLiteral("dataDocumento"));
    // A button and a line edit have different natural heights, so the date takes the height of the
    // number field and the two stay level in the row.
    m_data->setFixedHeight(m_numero->sizeHint().height());
    connect(m_data, &QPushButton::clicked, this, [this] { scegliData(); });
    EditorUi::corpo(c)->addLayout(EditorUi::affianca({numero, conDidascalia(QStringLiteral("Data"), m_data)}));
    return c;
}

// Holds the number and date of the invoice a credit note refers to. It is built for every type and
// just hidden for the others, so ridisegna() can fill its fields without checking that they exist.
QWidget* FatturaNuovaScreen::cardStornata()
{
    GlassCard* c = EditorUi::card(QStringLiteral("Fattura da stornare"));
    m_cardStorno = c;
    c->setObjectName(QStringLiteral("cardStorno"));
    BvCampo* numero = EditorUi::campo(QStringLiteral("Numero fattura"), QStringLiteral("numeroStornata"));
    m_numeroStornata = numero->edit();
    connect(m_numeroStornata, &QLineEdit::textEdited, this,
            [this](const QString& t) { modifica().imposta(&EditorFattura::numeroStornata, t); });
    m_dataStornata = campoData(QStringLiteral("dataStornata"));
    m_dataStornata->setFixedHeight(m_numeroStornata->sizeHint().height());
    connect(m_dataStornata, &QPushButton::clicked, this, [this] { scegliDataStornata(); });
    EditorUi::corpo(c)->addLayout(
        EditorUi::affianca({numero, conDidascalia(QStringLiteral("Data fattura"), m_dataStornata)}));
    c->setVisible(stato().notaCredito());
    return c;
}

// Makes all four buttons whatever the document type; aggiornaAzioni() then shows the ones that
// fit. They must all exist before its first call, which goes through the whole set.
QWidget* FatturaNuovaScreen::barraAzioni()
{
    m_azioni = new QWidget;
    m_azioni->setObjectName(QStringLiteral("azioniEditor"));
    auto* col = new QVBoxLayout(m_azioni);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(10);

    // Shown until the session says it is ready, so the user can see why the buttons below do not
    // respond yet.
    m_caricamento = new QWidget;
    m_caricamento->setObjectName(QStringLiteral("caricamentoEditor"));
    auto* car = new QHBoxLayout(m_caricamento);
    car->setContentsMargins(0, 0, 0, 0);
    car->setSpacing(8);
    car->addStretch(1);
    car->addWidget(new BvSpinner(16, 2));
    car->addWidget(new BvLabel(QStringLiteral("Carico i tuoi dati…"), {12.5, 500, BvColors::textDim()}));
    car->addStretch(1);
    col->addWidget(m_caricamento);

    auto* riga = new QHBoxLayout;
    riga->setSpacing(12);
    m_valida = BvButtons::outlined(kValidaTesto);
    m_valida->setObjectName(QStringLiteral("valida"));
    m_valida->setIcon(BvIcon("check").toQIcon(18, BvColors::pink));
    m_emetti = BvButtons::raised(kEmettiTesto);
    m_emetti->setObjectName(QStringLiteral("emetti"));
    m_emetti->setIcon(BvIcon("send").toQIcon(18, BvColors::white));
    m_salva = BvButtons::raised(testoSalva());
    m_salva->setObjectName(QStringLiteral("salvaDocumento"));
    m_salva->setIcon(BvIcon("save").toQIcon(18, BvColors::white));
    m_salvaInvia = BvButtons::raised(kSalvaInviaTesto);
    m_salvaInvia->setObjectName(QStringLiteral("salvaSenzaSdi"));
    m_salvaInvia->setIcon(BvIcon("mail").toQIcon(18, BvColors::white));
    for (QPushButton* b : {m_valida, m_emetti, m_salva, m_salvaInvia})
        b->setMinimumHeight(50);
    riga->addWidget(m_valida, 0);
    riga->addWidget(m_emetti, 1);
    riga->addWidget(m_salva, 1);
    riga->addWidget(m_salvaInvia, 1);
    col->addLayout(riga);
    // Emetti and the two save buttons get a wait object each, driven from the session's busy
    // state. Valida has none, so it is only shown, hidden, enabled or disabled.
    m_attesaEmetti = new BvAttesaBottone(m_emetti, BvAttesaBottone::Posto::Etichetta, "send");
    m_attesaSalva = new BvAttesaBottone(m_salva, BvAttesaBottone::Posto::Etichetta, "save");
    m_attesaSalvaInvia = new BvAttesaBottone(m_salvaInvia, BvAttesaBottone::Posto::Icona, "mail");
    connect(m_valida, &QPushButton::clicked, this, [this] { esegui(kValida); });
    connect(m_emetti, &QPushButton::clicked, this, [this] { esegui(kEmetti); });
    connect(m_salva, &QPushButton::clicked, this, [this] { esegui(kSalvaDocumento); });
    connect(m_salvaInvia, &QPushButton::clicked, this, [this] { esegui(kSalvaSenzaSdi); });
    return m_azioni;
}

// Calling this already counts as a user edit, even if nothing is changed afterwards. Loading or
// reloading data has to use m_sessione directly, or the screen would treat it as unsaved work.
SessioneEditorFattura& FatturaNuovaScreen::modifica()
{
    // The flag goes up before the session is handed out: the change about to be made triggers
    // ridisegna(), which would otherwise take the edited payload as the new m_base and hide the
    // edit from modificheNonSalvate().
    m_toccato = true;
    return *m_sessione;
}

// Touching a field is not enough: the payload must also differ from m_base. If the user changes a
// value and then puts it back so that the payloads match, the answer is false although m_toccato
// stays set.
bool FatturaNuovaScreen::modificheNonSalvate() const
{
    return m_toccato && !m_salvato && stato().payload() != m_base;
}

// Copies the whole state into the widgets, whatever the change was, so it can be called at any
// time and as often as needed. It must not go through modifica(), or a mere redraw would count as
// an edit.
void FatturaNuovaScreen::ridisegna()
{
    const EditorFattura& s = stato();
    // Until the user edits, what the loaders bring is the document as it was opened.
    if (!m_toccato)
        m_base = s.payload();
    // Until a profile is loaded the strip gets an empty list, so it does not report data as
    // missing when it has simply not been read.
    m_fascia->mostra(s.profilo ? s.profilo->datiEmittenteMancanti() : QStringList());

    if (s.fiscale()) {
        const QStringList marcate = s.profilo ? s.profilo->oggettoSociale : QStringList();
        m_titoloAttivita->setText(marcate.isEmpty() ? QStringLiteral("Attività")
                                                    : QStringLiteral("Attività (dev'essere nel tuo oggetto sociale)"));
        const QList<AttivitaFatturabile> voci = OggettoSocialeService::attivitaSelezionabili(marcate);
        QStringList ids;
        for (const AttivitaFatturabile& a : voci)
            ids << a.id;
        // The selector is rebuilt only when the list of ids changes or on the first pass.
        // Rebuilding at every redraw would throw away the widget the user is working with. Picking
        // an entry also leads back here, but the ids come from the profile's marks and not from
        // the choice, so the selector is not deleted inside its own callback.
        if (!m_attivita || ids != m_attivitaMostrate) {
            QList<BvSceltaVoce> scelte;
            for (const AttivitaFatturabile& a : voci)
                scelte << BvSceltaVoce{a.id, a.nome};
            // Deleting a widget also takes it out of its layout, and on the first pass the pointer
            // is null, which delete accepts.
            delete m_attivita;
            m_attivita = new BvScelta(QVariant(), scelte,
                                      [this](const QVariant& v) { modifica().setAttivitaId(v.toString()); });
            m_attivita->setObjectName(QStringLiteral("sceltaAttivita"));
            m_attivita->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            m_attivita->combo()->setPlaceholderText(QStringLiteral("Scegli attività"));
            EditorUi::corpo(static_cast<GlassCard*>(m_cardAttivita))->addWidget(m_attivita);
            m_attivitaMostrate = ids;
        }
        // No choice is passed as an invalid QVariant, the same value the selector is built with.
        m_attivita->setValue(s.attivitaId ? QVariant(*s.attivitaId) : QVariant());
        if (m_erroreAttivita && s.attivitaId)
            m_erroreAttivita->hide();
    }

    // Written only when it differs: setText() moves the cursor to the end and clears the undo
    // history, which would disturb a user correcting a digit in the middle of the number.
    if (m_numero->text() != s.numero)
        m_numero->setText(s.numero);
    m_data->setText(ItalianFormat::data(s.data.date()));
    m_cliente->setCliente(s.cliente);
    if (m_numeroStornata->text() != s.numeroStornata)
        m_numeroStornata->setText(s.numeroStornata);
    m_dataStornata->setText(ItalianFormat::data(s.dataStornata));

    m_righe->setRighe(s.righe);
    // The amount is passed on only when the stamp duty is due; otherwise the card is hidden and
    // keeps its last contents until it is needed again.
    const bool dovuto = s.bolloDovuto();
    m_bollo->setVisible(dovuto);
    if (dovuto)
        m_bollo->mostra(s.baseBollo(), s.addebitaBollo);

    VistaPagamento v;
    v.metodo = s.metodo;
    v.conti = s.conti;
    // A negative index means no account is selected, so the list is not read and the card receives
    // an empty id.
    const int conto = s.indiceContoSelezionato();
    v.contoScelto = conto >= 0 ? s.conti[conto].id : QString();
    v.beneficiario = s.beneficiario;
    v.iban = s.iban;
    // The check gives no value for an IBAN it has nothing against; the view takes that as an empty
    // message.
    v.ibanErrore = IbanCheck::errore(s.iban).value_or(QString());
    v.termine = s.termine;
    v.numeroRate = s.numeroRate;
    v.ogniGiorni = s.ogniGiorni;
    v.fineMese = s.fineMeseRate;
    v.riepilogoRate = s.riepilogoRate();
    v.lineaScadenza = s.rigaScadenza();
    v.giaPagata = s.giaPagata;
    v.sottotitoloPagata = s.giaPagata ? QStringLiteral("La fattura verrà segnata come incassata (") +
                                            ItalianFormat::data(s.data.date()) + QStringLiteral(").")
                                      : QStringLiteral("Attiva se il cliente ha già pagato questa fattura.");
    v.note = s.note;
    m_pagamento->mostra(v);

    m_sceltaInvio->mostra(s.trasmetti);
    // Last, because the choice of buttons, the banner and the rail all follow from the state just
    // drawn.
    aggiornaAzioni();
}

QString FatturaNuovaScreen::banner() const
{
    return m_banner->text();
}

// Chooses the actions from type and transmission. A fiscal "fattura" with trasmetti on shows
// Valida and Emetti; with trasmetti off it shows the save-and-send button instead; a non-fiscal
// document shows only the save button. In the Duo view all four are hidden, since the rail offers
// the actions there.
void FatturaNuovaScreen::aggiornaAzioni()
{
    const EditorFattura& s = stato();
    const bool occupato = m_sessione->occupato();
    const bool attive = m_sessione->azioniAttive();
    const bool emissione = s.fiscale() && s.trasmetti;
    const bool senzaSdi = m_tipo == QLatin1String("fattura") && !s.trasmetti;
    const bool documento = !s.fiscale();
    m_valida->setVisible(emissione && !m_duo);
    m_emetti->setVisible(emissione && !m_duo);
    m_salvaInvia->setVisible(senzaSdi && !m_duo);
    m_salva->setVisible(documento && !m_duo);
    // The spinners first: they remember the enabled state they found.
    m_attesaEmetti->setOccupato(occupato);
    m_attesaSalva->setOccupato(occupato);
    m_attesaSalvaInvia->setOccupato(occupato);
    // Hidden buttons are switched too, so one that comes into view later is already in the right
    // state.
    for (QPushButton* b : {m_valida, m_emetti, m_salva, m_salvaInvia})
        b->setEnabled(attive);
    m_caricamento->setVisible(!m_sessione->pronto());
    m_fascia->setOccupato(occupato);
    m_righe->setAggiungiAbilitato(!occupato);
    m_cliente->setAbilitato(!occupato);

    QString testo;
    bool ambra = false;
    // The order of the tests counts. The non-transmitted type has its own text and must be caught
    // before the general cases, and production before the plain transmission case, which would
    // otherwise announce the sandbox for a real sending.
    if (m_tipo == QLatin1String("fattura_non_trasmessa")) {
        testo = QStringLiteral("Fattura non trasmessa allo SdI: le modifiche restano in archivio. Per depositarla "
                               "all'Agenzia va trasformata in fattura elettronica dal dettaglio.");
    } else if (emissione && s.produzione) {
        testo = QStringLiteral("Produzione: le fatture vengono inviate realmente allo SdI.");
        ambra = true;
    } else if (emissione) {
        testo = QStringLiteral("Ambiente sandbox: nessun invio reale allo SdI finché non passiamo a produzione.");
    } else if (s.fiscale()) {
        testo = QStringLiteral("Questo documento NON viene trasmesso allo SdI: resta un PDF che mandi tu al cliente.");
    } else {
        testo = QStringLiteral("Documento non fiscale: non viene inviato allo SdI. Se accettato/pagato, potrai "
                               "convertirlo in fattura.");
    }
    m_banner->setText(testo);
    m_banner->setColor(ambra ? BvColors::amber : BvColors::textMut());
    aggiornaRail();
}

// Takes the old rail away and builds a new one from the current state, because entries, labels and
// actions are fixed when a rail is made. Outside the Duo view it stops after the removal.
void FatturaNuovaScreen::aggiornaRail()
{
    const bool duo = isDuoClosedView(this);
    // This and aggiornaAzioni() call each other. m_duo is updated before the call, so on the way
    // back the two values match and the exchange ends after one extra turn. That turn is needed to
    // hide or bring back the ordinary buttons.
    if (duo != m_duo) {
        m_duo = duo;
        aggiornaAzioni();
        return;
    }
    bvTogli(m_rail);
    if (!m_duo)
        return;
    const EditorFattura& s = stato();
    const bool attive = m_sessione->azioniAttive();
    // While the actions are off an entry gets an empty action. `attive` is a snapshot, which is
    // why busy and ready changes lead back here for a fresh rail.
    auto tap = [this, attive](int azione) -> BvAction {
        if (!attive)
            return {};
        return [this, azione] { esegui(azione); };
    };
    QList<DuoRailAction> voci;
    if (s.fiscale() && s.trasmetti) {
        voci << DuoRailAction{"send", m_sessione->occupato() ? QStringLiteral("Invio in corso…") : kEmettiTesto,
                              tap(kEmetti), true, std::nullopt};
        voci << DuoRailAction{"check", kValidaTesto, tap(kValida), false, std::nullopt};
    } else if (!s.fiscale()) {
        voci << DuoRailAction{"save", testoSalva(), tap(kSalvaDocumento), true, std::nullopt};
    } else {
        voci << DuoRailAction{"mail", kSalvaInviaTesto, tap(kSalvaSenzaSdi), true, std::nullopt};
    }
    m_rail = new DuoActionRail(voci);
    DuoRailFabLocation::place(this, m_rail);
    m_rail->show();
}

// Used for the button, for the rail and for the lookups by label, so the wording for a new
// document and for an edited one is decided in one place.
QString FatturaNuovaScreen::testoSalva() const
{
    return stato().inModifica() ? QStringLiteral("Salva le modifiche") : QStringLiteral("Salva e genera PDF");
}

// Lists the labels of the ordinary buttons on offer. In the Duo view the list is empty, as the
// rail's entries are not counted.
QStringList FatturaNuovaScreen::azioni() const
{
    // By their labels: a busy button shows a spinner instead of its text.
    const QList<std::pair<QPushButton*, QString>> tutte{{m_valida, kValidaTesto},
                                                        {m_emetti, kEmettiTesto},
                                                        {m_salva, testoSalva()},
                                                        {m_salvaInvia, kSalvaInviaTesto}};
    QStringList out;
    // isHidden() looks at the button's own flag, so the answer is right even before the screen is
    // shown, when isVisible() would be false for all of them.
    for (const auto& [b, testo] : tutte)
        if (!b->isHidden())
            out << testo;
    return out;
}

// Finds a button by its label whether it is shown or not, unlike azioni(). An unknown text gives
// nullptr, and so does the save label of the other mode: while editing, "Salva e genera PDF"
// matches nothing.
QPushButton* FatturaNuovaScreen::pulsante(const QString& testo) const
{
    const QList<std::pair<QPushButton*, QString>> tutte{{m_valida, kValidaTesto},
                                                        {m_emetti, kEmettiTesto},
                                                        {m_salva, testoSalva()},
                                                        {m_salvaInvia, kSalvaInviaTesto}};
    for (const auto& [b, t] : tutte)
        if (t == testo)
            return b;
    return nullptr;
}

bool FatturaNuovaScreen::caricamentoVisibile() const
{
    return !m_caricamento->isHidden();
}

// The common way in for buttons and rail. The state is asked again here because a tap can arrive
// from a control drawn before the session became busy.
void FatturaNuovaScreen::esegui(int azione)
{
    if (!m_sessione->azioniAttive())
        return;
    switch (azione) {
    case kValida:
        m_sessione->valida();
        break;
    case kEmetti:
        m_sessione->emetti();
        break;
    case kSalvaDocumento:
        m_sessione->salvaDocumento();
        break;
    case kSalvaSenzaSdi:
        m_sessione->salvaSenzaSdi();
        break;
    default:
        break;
    }
}

// The constructor's pass may come before the screen is placed in its window, so the view is
// checked again at each showing.
void FatturaNuovaScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    aggiornaRail();
}

void FatturaNuovaScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    // Compared first, so the rail is rebuilt when the view switches between the two layouts and
    // not at every step of a resize.
    if (isDuoClosedView(this) != m_duo)
        aggiornaRail();
}

QCoro::Task<> FatturaNuovaScreen::scegliData()
{
    // The screen can be destroyed while the picker is open. The QPointer then turns null and the
    // coroutine ends before touching any member; the other dialogs of this screen follow the same
    // pattern.
    QPointer<FatturaNuovaScreen> self(this);
    // The picker runs from the start of the previous year to the end of the next one: for a
    // document dated 10 May 2024, from 1 January 2023 to 31 December 2025.
    const QDate attuale = stato().data.date();
    const std::optional<QDate> d = co_await BvSceltaData::chiedi(this, QStringLiteral("Data del documento"), QString(),
                                                                 QDate(attuale.year() - 1, 1, 1),
                                                                 QDate(attuale.year() + 1, 12, 31), attuale);
    if (!self || !d)
        co_return;
    m_sessione->cambiaData(QDateTime(*d, stato().data.time()));
    modifica().segnalaModifica();
}

QCoro::Task<> FatturaNuovaScreen::scegliDataStornata()
{
    QPointer<FatturaNuovaScreen> self(this);
    // The range hangs on the year of the credit note, not on today: a note dated in 2025 allows 1
    // January 2022 to 31 December 2026.
    const int anno = stato().data.date().year();
    const std::optional<QDate> d = co_await BvSceltaData::chiedi(this, QStringLiteral("Data della fattura da stornare"),
                                                                 QString(), QDate(anno - 3, 1, 1),
                                                                 QDate(anno + 1, 12, 31), stato().dataStornata);
    if (!self || !d)
        co_return;
    modifica().imposta(&EditorFattura::dataStornata, *d);
}

// Shared by the suggestions and the customer list, so a customer fills the document in the same
// way from either. The reference is borrowed by the edit only for the length of the call.
void FatturaNuovaScreen::applicaCliente(const ClienteAnagrafica& c)
{
    modifica().applica([&c](EditorFattura& s) { s.applicaCliente(c); });
}

QCoro::Task<> FatturaNuovaScreen::scegliCliente()
{
    QPointer<FatturaNuovaScreen> self(this);
    const std::optional<ClienteAnagrafica> c = co_await AnagraficaClientiScreen::scegliCliente(this);
    if (!self || !c)
        co_return;
    applicaCliente(*c);
}

// The connection has this screen as its context, so it is dropped if the editor goes first. The
// reload uses m_sessione and not modifica(), because a profile read again is not an edit to the
// document.
void FatturaNuovaScreen::completaDatiEmittente()
{
    auto* profilo = new ProfiloScreen;
    // The page goes when the user comes back: the strip follows the profile read again.
    connect(profilo, &QObject::destroyed, this, [this] { m_sessione->caricaProfilo(); });
    openBvPage(this, QStringLiteral("Profilo"), profilo);
}

// The row goes into the document first and only then comes the offer to store it in the price
// list, so refusing the offer or failing to save does not cost the user the row.
QCoro::Task<> FatturaNuovaScreen::aggiungiRiga()
{
    QPointer<FatturaNuovaScreen> self(this);
    if (m_sessione->occupato())
        co_return;
    const std::optional<RigaFattura> r = co_await DialogoRiga::chiedi(this, stato().forfettario());
    if (!self || !r)
        co_return;
    modifica().applica([&r](EditorFattura& s) { s.aggiungiRiga(*r); });
    co_await forseSalvaProdotto(*r);
}

// Offers to store the row's product, and gives up quietly when the description is blank, when the
// list already has it or when the list cannot be read. The row is taken by value, so the coroutine
// keeps its own copy across the waits.
QCoro::Task<> FatturaNuovaScreen::forseSalvaProdotto(RigaFattura riga)
{
    QPointer<FatturaNuovaScreen> self(this);
    const QString descrizione = riga.descrizione.trimmed();
    if (descrizione.isEmpty())
        co_return;
    // A failed lookup is only logged: the user did not ask for it, and without an answer the offer
    // could propose a duplicate.
    try {
        const std::optional<ProdottoListino> presente = co_await ListinoService::instance().cercaPerDescrizione(
            descrizione);
        if (presente)
            co_return;
    } catch (const std::exception& e) {
        qInfo().noquote() << "[editor] listino non letto, nessuna proposta:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    const bool salva = co_await DialoghiEditor::domanda(this, QStringLiteral("Salvare nel listino?"),
                                                        QStringLiteral("Vuoi salvare \"") + descrizione +
                                                            QStringLiteral(
                                                                "\" nel listino prodotti così non dovrai reinserirlo?"),
                                                        QStringLiteral("No"), QStringLiteral("Salva"));
    if (!self || !salva)
        co_return;
    // Only the description, price and rate are taken from the row. The code shown to the user is
    // read from the product that salva() returns.
    ProdottoListino p;
    p.descrizione = descrizione;
    p.prezzoUnitario = riga.prezzoUnitario;
    p.aliquota = riga.aliquota;
    // Here the user did ask, so a failure is shown. The saving does not depend on the screen: if
    // the screen has gone meanwhile, only the message is skipped.
    try {
        const ProdottoListino salvato = co_await ListinoService::instance().salva(p);
        if (self)
            BvSnack::show(this, QStringLiteral("Salvato nel listino (") + salvato.codice + QStringLiteral(") ✓"));
    } catch (const std::exception& e) {
        if (self)
            BvSnack::show(this, MessaggioErrore::perUtente(e, QStringLiteral("Non salvato"), "editor"));
    }
}

// A refusal is recognised by its text: it must equal the message validaCampi() gives for the
// current state. Adding a prefix or rewording it on the way here would still show the snack but no
// longer lead to the field. When the fields have no error there is no value to match, so nothing
// moves.
void FatturaNuovaScreen::snack(const QString& testo)
{
    BvSnack::show(this, testo);
    // A refused action names a field: the user is taken there, the message beside it.
    if (stato().validaCampi() == std::optional<QString>(testo))
        portaAlCampo(stato().campoNonValido(), testo);
}

std::optional<QString> FatturaNuovaScreen::erroreCodice(const ClienteFattura& c) const
{
    // Only what goes to SdI for an Italian customer has to carry a valid code.
    const QString paese = c.nazione.trimmed().toUpper();
    // A blank country counts as Italy and case does not matter: "" and " it " have their code
    // checked, while "DE" returns no error whatever the code is.
    if (!stato().fiscale() || !(paese.isEmpty() || paese == u"IT"))
        return std::nullopt;
    return CodiceDestinatario::errore(c.codiceDestinatario);
}

// Shows the message beside the field when the field can carry one, otherwise just scrolls to the
// right place. Rows and issuer data have no single field to mark, so their whole card or strip is
// brought into view.
void FatturaNuovaScreen::portaAlCampo(EditorFattura::Campo campo, const QString& testo)
{
    // Relies on the line edit being a direct child of its BvCampo. With another parent in between,
    // the field is brought into view without the message.
    auto rifiutaIn = [&testo](QLineEdit* edit) {
        if (auto* c = edit ? qobject_cast<BvCampo*>(edit->parentWidget()) : nullptr)
            c->rifiuta(testo);
        else
            bvPortaInVista(edit);
    };
    switch (campo) {
    case EditorFattura::Campo::attivita: {
        // The selector exists only after ridisegna() has drawn a fiscal document; without it there
        // is nothing to point at.
        if (!m_attivita)
            return;
        QVBoxLayout* corpo = EditorUi::corpo(static_cast<GlassCard*>(m_cardAttivita));
        if (!m_erroreAttivita) {
            m_erroreAttivita = new BvLabel(QString(), {12.5, 500, BvColors::red, 1.35});
            m_erroreAttivita->setObjectName(QStringLiteral("erroreAttivita"));
            m_erroreAttivita->setWordWrap(true);
        }
        // Taken out and put back each time, because a rebuilt selector is added at the end of the
        // body, below an older label. From [label, selector] the removal leaves [selector] at 0,
        // and the label goes in at 1, right under it.
        corpo->removeWidget(m_erroreAttivita);
        corpo->insertWidget(corpo->indexOf(m_attivita) + 1, m_erroreAttivita);
        m_erroreAttivita->setText(testo);
        m_erroreAttivita->show();
        bvPortaInVista(m_attivita->combo(), m_erroreAttivita);
        return;
    }
    // One refusal covers three fields, so the text decides. If it is the recipient code's own
    // message, that field is marked; if not, the name is marked when blank, and the VAT number
    // when the name is filled in.
    case EditorFattura::Campo::cliente:
        if (erroreCodice(stato().cliente) == std::optional<QString>(testo))
            rifiutaIn(m_cliente->campo(QStringLiteral("codiceDestinatario")));
        else
            rifiutaIn(stato().cliente.denominazione.trimmed().isEmpty() ? m_cliente->denominazione()
                                                                        : m_cliente->campo(QStringLiteral("piva")));
        return;
    case EditorFattura::Campo::numero:
        rifiutaIn(m_numero);
        return;
    case EditorFattura::Campo::numeroStornata:
        rifiutaIn(m_numeroStornata);
        return;
    case EditorFattura::Campo::righe:
        bvPortaInVista(m_righe);
        return;
    case EditorFattura::Campo::emittente:
        bvPortaInVista(m_fascia);
        return;
    case EditorFattura::Campo::nessuno:
        return;
    }
}

void FatturaNuovaScreen::dialog(const QString& titolo, const QString& testo)
{
    DialoghiEditor::messaggio(this, titolo, testo);
}

// The question is taken by value, so its texts stay alive in the coroutine while the dialog waits
// for an answer.
QCoro::Task<bool> FatturaNuovaScreen::chiedi(DomandaEditor domanda)
{
    co_return co_await DialoghiEditor::domanda(this, domanda.titolo, domanda.testo, domanda.annulla, domanda.conferma,
                                               domanda.confermaAvviso);
}

// m_salvato is set before the signal, so a slot that asks modificheNonSalvate() after a save
// already gets false. The pop happens only if the navigator has pages; a screen placed elsewhere
// just emits chiuso and leaves the rest to its owner.
void FatturaNuovaScreen::chiudi(bool salvato)
{
    m_salvato = salvato;
    Q_EMIT chiuso(salvato);
    if (!BvNavigator::pages(this).isEmpty())
        BvNavigator::pop(this);
}

// The courtesy copy's road reports its outcomes, the failures too, in snacks of its own.
QCoro::Task<> FatturaNuovaScreen::offriEmail(InvioCortesia invio)
{
    QPointer<FatturaNuovaScreen> self(this);
    // The texts are worked out before the payload is moved away below. Unlike inviaEChiudi(), this
    // leaves the editor open whatever the answer.
    const TestiEditor::Testo t = TestiEditor::inviata(invio.notaCredito, invio.numero, invio.sdiStatus);
    const bool invia = co_await DialoghiEditor::domanda(this, t.titolo, t.testo, QStringLiteral("No, grazie"),
                                                        QStringLiteral("Invia email al cliente"), false);
    if (!self || !invia)
        co_return;
    co_await inviaEmailCortesia(this, std::move(invio.payload), invio.titolo, true, QString(), invio.sdiStatus,
                                invio.trasmessa);
}

QCoro::Task<> FatturaNuovaScreen::inviaEChiudi(InvioCortesia invio)
{
    // The document is already saved at this point, so the screen closes as saved once the sending
    // is over, without looking at how it went. It waits for that end because the sending uses this
    // screen.
    QPointer<FatturaNuovaScreen> self(this);
    co_await inviaEmailCortesia(this, std::move(invio.payload), invio.titolo, true, QString(), invio.sdiStatus,
                                invio.trasmessa);
    if (self)
        chiudi(true);
}
