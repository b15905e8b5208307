/*
 * Runs the guided first setup: it collects the fiscal profile and optional invoice data, saves
 * them, opens the billing page and calls m_alTermine once that page is gone. The form and the
 * invoice fields are separate widgets, merged by statoCorrente() whenever a check or a save needs
 * the whole. A complete VAT number starts a lookup that fills blank fields. aggiorna() derives
 * what is shown from the fields and flags, so it is called after each change to them. Saving goes
 * through salvaEProsegui(), whose m_salvando flag keeps a second run from starting.
 */
#include "screens/profilo/profilo_setup_screen.h"

#include "core/catalogs/oggetto_sociale.h"
#include "core/rules/cifre.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/profilo/form_profilo_fiscale.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_ui.h"
#include "services/accesso/auth_service.h"
#include "services/anagrafica/company_service.h"
#include "services/comuni/messaggio_errore.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_voce.h"
#include "widgets/glass_card.h"
#include "widgets/schermo_pieno.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Ten pauses of 500 ms make salvaEProsegui() wait at most about 5 s for a user id.
constexpr int kAttese = 10;

// Waits until a page is gone; resumes from the event loop, never inside the deletion.
// The awaiter holds only a plain pointer to state kept in the waiting frame.
struct Chiusura
{
    // Lets await_ready() skip the suspension if the page was destroyed before the wait began;
    // nothing would resume it afterwards.
    bool fatta = false;
    // Null until a coroutine is suspended here, so it is tested before it is resumed.
    std::coroutine_handle<> attesa;
};

struct AttesaChiusura
{
    Chiusura* stato;
    bool await_ready() const noexcept { return stato->fatta; }
    void await_suspend(std::coroutine_handle<> h) noexcept { stato->attesa = h; }
    void await_resume() const noexcept {}
};

} // namespace

// A type of its own lets salvaEProsegui() tell this case from a failed write: trying again with
// the same choice would not help.
CoefficienteIgnoto::CoefficienteIgnoto(const QString& chiave)
    : BrivanaError(QStringLiteral("Coefficiente di redditività sconosciuto per il gruppo \"") + chiave +
                   QStringLiteral("\"."))
    , m_chiave(chiave)
{}

// The fields scroll while the footer with the error, Continua and Esci stays in place below them.
// aggiorna() comes last because it reads widgets from both parts.
ProfiloSetupScreen::ProfiloSetupScreen(std::function<void()> alTermine, QWidget* parent)
    : GlassBackground(nullptr, parent), m_alTermine(std::move(alTermine))
{
    setObjectName(QStringLiteral("profiloSetup"));
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new BvColonnaScorrevole(_buildDati(), 640), 1);

    auto* piede = new QWidget;
    auto* pcol = new QVBoxLayout(piede);
    pcol->setContentsMargins(20, 10, 20, 14);
    pcol->setSpacing(6);
    m_errore = new QWidget;
    auto* erow = new QHBoxLayout(m_errore);
    erow->setContentsMargins(0, 0, 0, 0);
    erow->setSpacing(10);
    // Created with no text; the label is handed back in m_testoErrore for mostraErrore() to fill.
    erow->addWidget(ProfiloUi::riquadro(QStringLiteral("error_outline"), QString(), BvColors::red, &m_testoErrore), 1);
    m_errore->setObjectName(QStringLiteral("erroreSalvataggio"));
    m_riprova = BvButtons::outlined(QStringLiteral("Riprova"));
    m_riprova->setObjectName(QStringLiteral("riprovaSalvataggio"));
    connect(m_riprova, &QPushButton::clicked, this, [this] { salvaEProsegui(); });
    erow->addWidget(m_riprova, 0, Qt::AlignVCenter);
    m_errore->hide();
    pcol->addWidget(m_errore);
    m_continua = BvButtons::raised(QStringLiteral("Continua"));
    m_continua->setObjectName(QStringLiteral("continua"));
    m_continua->setMinimumHeight(50);
    connect(m_continua, &QPushButton::clicked, this, [this] { salvaEProsegui(); });
    pcol->addWidget(m_continua);
    m_esci = BvButtons::text(QStringLiteral("Esci"));
    m_esci->setObjectName(QStringLiteral("esci"));
    connect(m_esci, &QPushButton::clicked, this, [] { AuthService::instance().signOut(); });
    pcol->addWidget(m_esci, 0, Qt::AlignHCenter);
    auto* piedeLargo = new QWidget;
    auto* prow = new QHBoxLayout(piedeLargo);
    prow->setContentsMargins(0, 0, 0, 0);
    prow->addStretch(1);
    piede->setMaximumWidth(640);
    // The large stretch gives the footer nearly the whole width until it reaches its maximum of
    // 640; from there the two side stretches share the rest and centre it. In a window 1000 wide
    // that leaves about 180 on each side.
    prow->addWidget(piede, 100);
    prow->addStretch(1);
    col->addWidget(piedeLargo);

    setChild(new SchermoPieno(page));
    aggiorna();
}

QWidget* ProfiloSetupScreen::_buildDati()
{
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 28, 20, 20);
    col->setSpacing(14);
    auto* titolo = new BvLabel(QStringLiteral("Iniziamo dal tuo profilo"), {28, 900, BvColors::white, 1.15});
    titolo->setWordWrap(true);
    col->addWidget(titolo);
    auto* sotto = new BvLabel(QStringLiteral(
                                  "Servono per calcolare le tue imposte. Puoi cambiarli quando vuoi dal Profilo."),
                              {14, 400, BvColors::textDim(), 1.4});
    sotto->setWordWrap(true);
    col->addWidget(sotto);

    m_form = new FormProfiloFiscale(ProfiloInModifica::Modulo::benvenuto);
    // A name typed in the form or in the invoice block goes through impostaNome(), which keeps the
    // two alike.
    connect(m_form, &FormProfiloFiscale::nomeScritto, this, [this](const QString& t) { impostaNome(t); });
    // The form's state decides whether the invoice block needs its own name field, so a change
    // there must refresh this page.
    connect(m_form, &FormProfiloFiscale::modificato, this, [this] { aggiorna(); });
    col->addWidget(new GlassCard(m_form));

    auto* fatt = new GlassCard(_bloccoFatturazione());
    col->addWidget(fatt);
    col->addStretch(1);
    return column;
}

QWidget* ProfiloSetupScreen::_bloccoFatturazione()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* testata = new BvVoce(
        BvIcon("badge"), QStringLiteral("Devi anche fare fatture?"), QStringLiteral(" "),
        [this] {
            // Reverses what is shown, not the flag itself. If one of the fields has text the block
            // stays open whatever is stored here.
            m_apertoDaUtente = !bloccoFatturazioneAperto();
            aggiorna();
        },
        new BvIconView("expand_more", 24, BvColors::textDim()));
    m_testataFatt = testata;
    testata->setObjectName(QStringLiteral("testataFatturazione"));
    // This is the BvIconView passed above as the trailing widget, and aggiorna() casts it back to
    // that type.
    m_frecciaFatt = testata->trailing();
    // Relies on the order of the labels inside the row: the second one must be the subtitle. With
    // fewer than two this would be null, and aggiorna() uses it without a test.
    m_sottotitoloFatt = testata->findChildren<BvLabel*>().value(1);
    col->addWidget(testata);
    m_campiFatt = _campiDatiFattura();
    col->addWidget(m_campiFatt);
    return w;
}

QWidget* ProfiloSetupScreen::_campiDatiFattura()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_piva = ProfiloUi::campo(col, QStringLiteral("Partita IVA"), QStringLiteral("12345678901"));
    m_piva->setObjectName(QStringLiteral("partitaIva"));
    m_piva->setInputMethodHints(Qt::ImhDigitsOnly);
    // textChanged reports typed and programmatic text alike. The lookup may be called at each
    // keystroke because it returns at once until the number is complete.
    connect(m_piva, &QLineEdit::textChanged, this, [this] {
        aggiorna();
        riempiDaPiva();
    });
    m_erroreId = ProfiloUi::nota(QString(), BvColors::red);
    m_erroreId->setObjectName(QStringLiteral("erroreIdentificativi"));
    m_erroreId->hide();
    col->addWidget(m_erroreId);
    // The format is checked when editing ends, so a number still being typed is not called wrong.
    connect(m_piva, &QLineEdit::editingFinished, this, [this] { controllaPiva(); });
    // Typing hides the old error until the next check; erroreIdentificativi() then returns an
    // empty string.
    connect(m_piva, &QLineEdit::textEdited, m_erroreId, &QWidget::hide);
    m_bloccoNomeFatt = new QWidget;
    auto* ncol = new QVBoxLayout(m_bloccoNomeFatt);
    ncol->setContentsMargins(0, 0, 0, 0);
    ncol->setSpacing(10);
    m_nomeFattura = ProfiloUi::campo(ncol, QStringLiteral("Ragione sociale o nome e cognome"),
                                     QStringLiteral("ROSSI MARIO"));
    m_nomeFattura->setObjectName(QStringLiteral("nomeFattura"));
    m_nomeFattura->setInputMethodHints(Qt::ImhUppercaseOnly);
    // textEdited is not emitted by setText(), so a name copied in from the form does not come back
    // through here.
    connect(m_nomeFattura, &QLineEdit::textEdited, this, [this](const QString& t) { impostaNome(t); });
    col->addWidget(m_bloccoNomeFatt);
    m_indirizzo = ProfiloUi::campo(col, QStringLiteral("Indirizzo della sede"), QStringLiteral("Via Roma 1"));
    m_indirizzo->setObjectName(QStringLiteral("indirizzo"));
    connect(m_indirizzo, &QLineEdit::textChanged, this, [this] { aggiorna(); });
    ProfiloUi::rigaSede(col, &m_cap, &m_comune, &m_provincia);
    m_rigaRicerca = new QWidget;
    auto* rrow = new QHBoxLayout(m_rigaRicerca);
    rrow->setContentsMargins(0, 2, 0, 0);
    rrow->setSpacing(8);
    rrow->addWidget(new BvSpinner(16, 2.2), 0, Qt::AlignVCenter);
    rrow->addWidget(new BvLabel(QStringLiteral("Cerco i dati dalla partita IVA…"), {12.5, 500, BvColors::textDim()}),
                    1);
    m_rigaRicerca->hide();
    col->addWidget(m_rigaRicerca);
    m_testoMessaggio = ProfiloUi::nota(QString(), BvColors::lavender);
    m_testoMessaggio->hide();
    col->addWidget(m_testoMessaggio);
    return w;
}

// A VAT number, a name or an address keeps the block open; postcode, town and province are not
// considered. Since impostaNome() copies the form's name into m_nomeFattura, typing a name there
// opens the block as well.
bool ProfiloSetupScreen::bloccoFatturazioneAperto() const
{
    const bool pieno = !m_piva->text().trimmed().isEmpty() || !m_nomeFattura->text().trimmed().isEmpty() ||
                       !m_indirizzo->text().trimmed().isEmpty();
    return pieno || m_apertoDaUtente;
}

void ProfiloSetupScreen::impostaNome(const QString& testo)
{
    m_form->impostaNome(testo);
    // Skipped for the field the user is typing in: setting the same text again would move the
    // cursor to the end.
    if (m_nomeFattura->text() != testo) {
        // Silences the signals from setText(); the single aggiorna() below does the refresh.
        const QSignalBlocker b(m_nomeFattura);
        m_nomeFattura->setText(testo);
    }
    aggiorna();
}

QString ProfiloSetupScreen::erroreIdentificativi() const
{
    // isHidden() looks at the label's own flag. isVisible() would also be false when the block
    // around it is closed or the page is not shown, and the error would be lost.
    return m_erroreId->isHidden() ? QString() : m_erroreId->text();
}

// Only a malformed number is refused: a blank one is fine until the first invoice.
bool ProfiloSetupScreen::controllaPiva()
{
    // Checks the merged state, so it also covers the tax code that the lookup put in
    // m_codiceFiscale.
    const std::optional<QString> errore = statoCorrente().erroreIdentificativi();
    m_erroreId->setText(errore.value_or(QString()));
    m_erroreId->setVisible(errore.has_value());
    return !errore;
}

// Starts from a copy of the form's state and overwrites the invoice fields with those of this
// page, so for these the values here win over the form's.
ProfiloInModifica ProfiloSetupScreen::statoCorrente() const
{
    ProfiloInModifica stato = m_form->stato();
    stato.ragioneSociale = m_nomeFattura->text();
    stato.codiceFiscale = m_codiceFiscale;
    stato.pIva = m_piva->text();
    stato.indirizzo = m_indirizzo->text();
    stato.cap = m_cap->text();
    stato.comune = m_comune->text();
    stato.provincia = m_provincia->text();
    return stato;
}

void ProfiloSetupScreen::aggiorna()
{
    const bool aperto = bloccoFatturazioneAperto();
    m_campiFatt->setVisible(aperto);
    m_sottotitoloFatt->setText(
        aperto ? QStringLiteral("Partita IVA e dati della sede. Puoi lasciarli vuoti e compilarli "
                                "quando ti servono.")
               : QStringLiteral("Tocca se vuoi impostarli adesso. Altrimenti si fa alla prima fattura."));
    static_cast<BvIconView*>(m_frecciaFatt)->setIcon(BvIcon(aperto ? "expand_less" : "expand_more"));
    m_bloccoNomeFatt->setVisible(m_form->stato().bloccoNomeFattura());
    m_rigaRicerca->setVisible(m_cercando);
    // The message of an earlier lookup stays hidden while a new one is running.
    m_testoMessaggio->setVisible(!m_cercando && m_messaggio.has_value());
    if (m_messaggio)
        m_testoMessaggio->setText(*m_messaggio);
    ProfiloUi::attesa(m_continua, m_salvando);
    // Signing out is held back while a save is in progress, as the save needs the signed-in user.
    m_esci->setEnabled(!m_salvando);
    m_riprova->setEnabled(!m_salvando);
}

// Looks the VAT number up and fills what is still blank. It is called at each change of the number
// and once more before saving.
QCoro::Task<> ProfiloSetupScreen::riempiDaPiva()
{
    QPointer<ProfiloSetupScreen> self(this);
    const QString cifre = soloCifre(m_piva->text());
    // Returns for an incomplete number, a lookup already running, or the number asked last. Typing
    // 12345678901 returns ten times and starts one lookup at the eleventh digit; adding a space
    // afterwards starts none.
    if (cifre.size() < 11 || m_cercando || cifre == m_ultimaPiva)
        co_return;
    // Recorded before the wait, so further changes that leave the same digits do not ask again.
    m_ultimaPiva = cifre;
    m_cercando = true;
    m_messaggio.reset();
    aggiorna();
    try {
        const std::optional<CompanyResult> r = co_await CompanyService::instance().perPiva(cifre);
        if (!self)
            co_return;
        if (!r) {
            m_messaggio = QStringLiteral("Non ho trovato i dati da questa partita IVA: compilali a mano.");
        } else {
            // Fills only blank fields, judged when the answer arrives: whatever the user typed in
            // the meantime is kept.
            auto riempi = [](QLineEdit* e, const QString& v) {
                if (e->text().trimmed().isEmpty() && !v.isEmpty())
                    e->setText(v);
            };
            riempi(m_indirizzo, r->indirizzo);
            riempi(m_cap, r->cap);
            riempi(m_comune, r->comune);
            riempi(m_provincia, r->provincia);
            if (m_codiceFiscale.isEmpty() && r->codiceFiscale && !r->codiceFiscale->isEmpty())
                m_codiceFiscale = *r->codiceFiscale;
            // Goes through impostaNome() so that the form receives the name too.
            if (m_nomeFattura->text().trimmed().isEmpty() && !r->denominazione.isEmpty())
                impostaNome(r->denominazione);
            QString msg = QStringLiteral("Dati compilati dalla partita IVA: controllali.");
            // The activities found here are only named in the message; they are not put into the
            // profile.
            const DeduzioneOggettoSociale d = OggettoSocialeService::deduciDaVisura(r->raw);
            if (!d.vuota()) {
                QStringList nomi;
                for (const QString& id : d.ids) {
                    const auto a = OggettoSocialeService::attivitaById(id);
                    // An id missing from the catalogue is shown as it is rather than dropped.
                    nomi << (a ? a->nome : id);
                }
                msg += QStringLiteral(" Attività riconosciute: ") + nomi.join(QStringLiteral(", ")) +
                       QStringLiteral(". Le confermi in Profilo, sezione \"Le tue attività\".");
            }
            m_messaggio = msg;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qInfo().noquote() << "[profilo] lookup from the VAT number failed:" << errorText(e);
        // Forgetting the number lets it be asked again, for instance by the call before saving. A
        // number that was looked up but not found stays recorded and is not repeated.
        m_ultimaPiva.clear();
        m_messaggio = QStringLiteral("Non riesco a cercare i dati adesso: compilali a mano.");
    }
    if (!self)
        co_return;
    // Reached after a match, no match or a failure alike, so the spinner row does not stay on.
    m_cercando = false;
    aggiorna();
}

ProfiloFiscale ProfiloSetupScreen::costruisciProfilo() const
{
    // An unknown coefficient throws before anything is written, so a profile without a valid one
    // is never sent.
    const std::optional<double> coeff = m_form->stato().coefficiente(RatesService::instance().config());
    if (!coeff)
        throw CoefficienteIgnoto(m_form->stato().coeffKey);
    return statoCorrente().costruisci(*coeff);
}

QCoro::Task<> ProfiloSetupScreen::salvaUnaVolta()
{
    // The profile is built again at each call, so a second try sends the fields as they are then.
    // An exception from the building comes out at the caller's co_await, like one from the write.
    co_await ProfiloService::instance().salva(costruisciProfilo());
}

void ProfiloSetupScreen::mostraErrore(const std::optional<QString>& testo)
{
    m_errore->setVisible(testo.has_value());
    if (testo)
        m_testoErrore->setText(*testo);
}

// Goes in fixed order: check the number, wait for the user id, complete the lookup, save with one
// retry, show the billing page, hand over. After each wait it checks that the wizard still exists.
QCoro::Task<> ProfiloSetupScreen::salvaEProsegui()
{
    if (m_salvando)
        co_return;
    // Done before m_salvando is set, so this early return leaves nothing to undo.
    if (!controllaPiva()) {
        m_piva->setFocus();
        co_return;
    }
    QPointer<ProfiloSetupScreen> self(this);
    m_salvando = true;
    mostraErrore(std::nullopt);
    aggiorna();

    for (int attese = 0; attese < kAttese; ++attese) {
        try {
            if (AuthService::instance().uid())
                break;
        } catch (const std::exception&) {
            // An exception only ends the waiting. The save is tried anyway, as it is when the ten
            // pauses pass without an id, and its own failure is what the user is told.
            break;
        }
        co_await Platform::clock().sleep(500ms);
        if (!self)
            co_return;
    }
    // Gives the saved profile the looked-up data where possible. It returns at once when the
    // number is blank, already asked or being looked up.
    co_await riempiDaPiva();
    if (!self)
        co_return;

    bool salvato = false;
    // The outcome is carried out of the try in variables because C++ does not allow co_await
    // inside a catch, and the retry has to wait.
    bool ignoto = false;
    QString errore;
    try {
        co_await salvaUnaVolta();
        salvato = true;
    } catch (const CoefficienteIgnoto&) {
        ignoto = true;
    } catch (const std::exception& e) {
        errore = errorText(e);
        qInfo().noquote() << "[profilo] wizard save failed, trying once more:" << errore;
    }
    if (!self)
        co_return;
    // No second try here: the user has to choose another activity, so the page is unlocked
    // straight away.
    if (ignoto) {
        BvSnack::show(this,
                      QStringLiteral("Riseleziona il tipo di attività: quella scelta non ha un coefficiente valido."),
                      5s);
        m_salvando = false;
        aggiorna();
        co_return;
    }
    if (!salvato) {
        // A short pause gives a passing failure time to clear before the second and last try.
        co_await Platform::clock().sleep(2s);
        if (!self)
            co_return;
        try {
            co_await salvaUnaVolta();
            salvato = true;
        } catch (const std::exception& e) {
            // Only this second failure is worded for the user; the first one goes to the log.
            errore = MessaggioErrore::perUtente(e, QStringLiteral("Non ho potuto salvare il profilo"), "profilo");
        }
        if (!self)
            co_return;
    }
    if (!salvato) {
        // Nothing retries on its own: the wizard stays with what was typed and says so.
        BvSnack::show(this, errore, 6s);
        mostraErrore(QStringLiteral("Il profilo non è stato salvato. Controlla la connessione e premi Riprova: quello "
                                    "che hai scritto resta qui."));
        m_salvando = false;
        aggiorna();
        co_return;
    }
    // m_salvando is still set during this step, so Continua cannot start another save behind the
    // billing page.
    co_await _passoFatturazione();
    if (!self)
        co_return;
    m_salvando = false;
    aggiorna();
    // Called last because the callback may remove this page: no member is used once it has
    // returned.
    if (m_alTermine)
        m_alTermine();
}

QCoro::Task<> ProfiloSetupScreen::_passoFatturazione()
{
    // The page calls this only while it is alive: a plain pointer is enough.
    auto pagina = std::make_shared<QWidget*>(nullptr);
    // The callback must exist before the page it closes, so it captures a shared holder that
    // receives the pointer on the next line.
    auto* screen = new ProfiloFatturazioneScreen([pagina] { BvNavigator::pop(*pagina); });
    *pagina = screen;
    auto chiusura = std::make_shared<Chiusura>();
    // Tied to qApp and not to the wizard, so the wait ends even if the wizard is deleted first;
    // the caller then finds `self` null and stops.
    connect(screen, &QObject::destroyed, qApp, [chiusura] {
        chiusura->fatta = true;
        if (chiusura->attesa)
            QTimer::singleShot(0, qApp, [chiusura] { chiusura->attesa.resume(); });
    });
    BvNavigator::push(this, screen);
    // `chiusura` is a local of this coroutine and lives across the suspension, so the plain
    // pointer stays valid. However the billing page is closed, by its callback or by going back,
    // its destruction is what resumes here.
    co_await AttesaChiusura{chiusura.get()};
}
