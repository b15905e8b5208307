/*
 * Builds a page with one card per document series, where the user reads and corrects the last
 * number used. The constructor creates the widgets and starts carica(), which reads the counters
 * through NumerazioneService and only then fills the fields and sets m_caricato. Editing a field
 * refreshes its "Prossimo" label. salva() checks the whole set of fields before handing the values
 * to scrivi(), which stores them one by one while m_salvataggio blocks a second save. In the
 * closed Duo view the save button gives way to an action rail, which aggiornaRail() rebuilds as
 * the state changes.
 */
#include "screens/anagrafica/numerazione_screen.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/comuni/messaggio_errore.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_togli.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_card.h"
#include "widgets/readable_width.h"
#include "widgets/schermo_pieno.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
const QString kSalva = QStringLiteral("Salva numerazione");

} // namespace

// The order of this list is the order of the cards, the reads, the checks and the writes. Each id
// is both the key sent to the service and the key of the three widget maps, so it must be unique.
const QList<NumerazioneScreen::Serie>& NumerazioneScreen::serie()
{
    static const QList<Serie> elenco = {
        {QStringLiteral("fatture"), QStringLiteral("Fatture")},
        {QStringLiteral("note_credito"), QStringLiteral("Note di credito")},
        {QStringLiteral("proforma"), QStringLiteral("Proforma")},
        {QStringLiteral("preventivi"), QStringLiteral("Preventivi / Offerte")},
    };
    return elenco;
}

// An empty or blank field gives no number rather than 0, while " 12 " gives 12. Negative values do
// parse here; salva() is the one that refuses them.
std::optional<qint64> NumerazioneScreen::numeroDi(const QString& testo)
{
    bool ok = false;
    const qint64 n = testo.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

NumerazioneScreen::NumerazioneScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("numerazioneScreen"));
    m_contenuto = costruisciContenuto();
    m_pagine = new BvStatoPagina(m_contenuto);
    connect(m_pagine, &BvStatoPagina::riprovaPremuto, this, [this] { carica(); });
    setChild(bvPaginaConBarra(new BvBarraTitolo(QStringLiteral("Numerazione")), m_pagine));

    // A QCoro task starts running at once, up to its first real suspension, so the fields,
    // m_pagine and m_salva must already exist here.
    carica();
}

QPushButton* NumerazioneScreen::bottoneRiprova() const
{
    return m_pagine->riprova();
}

QWidget* NumerazioneScreen::costruisciContenuto()
{
    auto* colonna = new QWidget;
    auto* col = new QVBoxLayout(colonna);
    col->setContentsMargins(20, 8, 20, 28);
    col->setSpacing(0);
    col->addWidget(new BvOcchiello(QStringLiteral("Serie di numerazione")));
    col->addSpacing(8);
    const int anno = Platform::clock().now().date().year();
    auto* spiega = new BvLabel(QStringLiteral("Scrivi il numero dell'ULTIMO documento emesso nel ") +
                                   QString::number(anno) +
                                   QStringLiteral(" per ogni serie: il prossimo sarà quello + 1."),
                               {13, 400, BvColors::textDim(), 1.4});
    spiega->setWordWrap(true);
    col->addWidget(spiega);
    col->addSpacing(16);

    for (const Serie& s : serie()) {
        auto* riga = new QWidget;
        auto* r = new QHBoxLayout(riga);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(16);
        auto* testi = new QVBoxLayout;
        testi->setSpacing(3);
        testi->addStretch(1);
        testi->addWidget(new BvLabel(s.etichetta, {15, 700}));
        auto* prossimo = new BvLabel(QString(), {12.5, 500, BvColors::textMut()});
        prossimo->setObjectName(QStringLiteral("prossimo_") + s.id);
        testi->addWidget(prossimo);
        testi->addStretch(1);
        r->addLayout(testi, 1);
        auto* campo = new BvCampo(QStringLiteral("Ultima"));
        campo->setFixedWidth(100);
        QLineEdit* edit = campo->edit();
        edit->setObjectName(QStringLiteral("ultima_") + s.id);
        edit->setAlignment(Qt::AlignCenter);
        // The hint only suggests a keypad to on-screen keyboards; the validator below is what
        // restricts typing.
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        // Digits only while typing (blanks around are harmless); 18 of them still fit the counter.
        static const QRegularExpression cifre(QStringLiteral("\\s*\\d{0,18}\\s*"));
        // The pattern also accepts an empty field, so the user can clear it before typing; salva()
        // then refuses it. The largest entry, 18 nines, plus 1 is 10^18, well inside qint64.
        edit->setValidator(new QRegularExpressionValidator(cifre, edit));
        r->addWidget(campo, 0, Qt::AlignVCenter);
        auto* errore = new BvLabel(QString(), {12.5, 500, BvColors::red, 1.35});
        errore->setObjectName(QStringLiteral("errore_") + s.id);
        errore->setWordWrap(true);
        errore->hide();
        // The layout holds stretch 0, title 1, "Prossimo" 2 and stretch 3, so index 3 puts the
        // refusal right under "Prossimo" and before the closing stretch.
        testi->insertWidget(3, errore);
        m_campi.insert(s.id, edit);
        m_prossimi.insert(s.id, prossimo);
        m_errori.insert(s.id, errore);
        // The lambda outlives this loop step, so it captures its own copy of the id.
        const QString id = s.id;
        connect(edit, &QLineEdit::textChanged, this, [this, id] {
            m_errori.value(id)->hide();
            aggiornaProssimo(id);
        });
        // The field is still empty, so this first call writes "Prossimo: n. 1" until the stored
        // number arrives.
        aggiornaProssimo(id);
        col->addWidget(new GlassCard(riga));
        col->addSpacing(10);
    }

    col->addSpacing(8);
    m_salva = BvButtons::raised(kSalva);
    m_salva->setObjectName(QStringLiteral("salvaNumerazione"));
    m_salva->setMinimumHeight(52);
    m_attesa = new BvAttesaBottone(m_salva, BvAttesaBottone::Posto::Etichetta);
    connect(m_salva, &QPushButton::clicked, this, &NumerazioneScreen::salva);
    col->addWidget(m_salva);
    col->addStretch(1);
    return bvScorrimento(new ReadableWidth(colonna, 900));
}

QString NumerazioneScreen::prossimo(const QString& serie) const
{
    const BvLabel* l = m_prossimi.value(serie);
    return l ? l->text() : QString();
}

// Visibility tells whether a refusal stands, because hiding the label leaves its old text in
// place. isHidden() looks at the label's own flag, so the answer is right even while the page
// itself is not on screen.
QString NumerazioneScreen::errore(const QString& serie) const
{
    const BvLabel* l = m_errori.value(serie);
    return l && !l->isHidden() ? l->text() : QString();
}

void NumerazioneScreen::aggiornaProssimo(const QString& serie)
{
    // Text that does not read counts as 0 for the preview only: "41" shows 42, an empty field
    // shows 1.
    const qint64 ultimo = numeroDi(m_campi.value(serie)->text()).value_or(0);
    m_prossimi.value(serie)->setText(QStringLiteral("Prossimo: n. ") + QString::number(ultimo + 1));
}

// Also run by the retry button. The numbers are gathered in a local list first, so a failure on a
// later series leaves every field as it was. After each wait the page may be gone, hence the check
// on self before any member is used.
QCoro::Task<> NumerazioneScreen::carica()
{
    QPointer<NumerazioneScreen> self(this);
    QList<std::pair<QString, qint64>> letti;
    try {
        for (const Serie& s : serie()) {
            const qint64 n = co_await NumerazioneService::instance().ultimoProgressivo(s.id);
            if (!self)
                co_return;
            letti.append({s.id, n});
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_pagine->mostraErrore(
            MessaggioErrore::perUtente(e, QStringLiteral("Non riesco a leggere la numerazione"), "numerazione"));
        co_return;
    }
    // Where the text changes, setText() fires textChanged, which updates the "Prossimo" label and
    // hides an old refusal.
    for (const auto& [id, n] : letti)
        m_campi.value(id)->setText(QString::number(n));
    // Must be set before aggiornaRail(), which builds no rail until the numbers are loaded, and
    // salva() ignores calls until then.
    m_caricato = true;
    m_pagine->mostraContenuto();
    aggiornaRail();
}

void NumerazioneScreen::salva()
{
    if (m_salvataggio || !m_caricato)
        return;
    // A number that does not read, or a negative one, would silently restart
    // the series at 0: it is refused before anything is written.
    QList<std::pair<QString, qint64>> valori;
    // The check stops at the first bad field, shows the refusal there and moves the focus to it.
    // Nothing reaches scrivi() unless all the series read as 0 or more.
    for (const Serie& s : serie()) {
        const std::optional<qint64> n = numeroDi(m_campi.value(s.id)->text());
        if (!n || *n < 0) {
            BvLabel* errore = m_errori.value(s.id);
            errore->setText(QStringLiteral("Numero non valido per ") + s.etichetta +
                            QStringLiteral(": scrivi un numero intero, 0 o più."));
            errore->show();
            m_campi.value(s.id)->setFocus();
            return;
        }
        valori.append({s.id, *n});
    }
    scrivi(std::move(valori));
}

// The list is taken by value so that the coroutine owns it across its waits, after salva() has
// returned. Series are stored in order and the first exception ends the loop, so those before it
// are already written.
QCoro::Task<> NumerazioneScreen::scrivi(QList<std::pair<QString, qint64>> valori)
{
    QPointer<NumerazioneScreen> self(this);
    setSalvataggio(true);
    try {
        for (const auto& [id, n] : valori) {
            co_await NumerazioneService::instance().impostaProgressivo(n, id);
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setSalvataggio(false);
        BvSnack::show(this, MessaggioErrore::perUtente(e, QStringLiteral("Numerazione non salvata"), "numerazione"));
        co_return;
    }
    setSalvataggio(false);
    BvSnack::show(this, QStringLiteral("Numerazione aggiornata ✓"), 4s);
    // Where the page was not pushed it stays open, showing the numbers just saved.
    if (bvSuPaginaSpinta(this))
        BvNavigator::pop(this);
}

// The flag changes before aggiornaRail(), which reads it to decide whether the rail's action can
// be tapped.
void NumerazioneScreen::setSalvataggio(bool on)
{
    m_salvataggio = on;
    m_attesa->setOccupato(on);
    aggiornaRail();
}

void NumerazioneScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    aggiornaRail();
}

// The rail is rebuilt only when the view kind differs from the one last laid out, so ordinary
// resizes leave it alone.
void NumerazioneScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    if (isDuoClosedView(this) != m_duo)
        aggiornaRail();
}

void NumerazioneScreen::aggiornaRail()
{
    m_duo = isDuoClosedView(this);
    m_salva->setVisible(!m_duo);
    bvTogli(m_rail);
    if (!m_duo || !m_caricato)
        return;
    // During a save the action keeps its place but has no onTap, so the rail does not jump and a
    // tap starts nothing.
    DuoRailAction azione{"save", kSalva, {}, true, std::nullopt};
    if (!m_salvataggio)
        azione.onTap = [this] { salva(); };
    m_rail = new DuoActionRail({azione});
    DuoRailFabLocation::place(this, m_rail);
    m_rail->show();
}
