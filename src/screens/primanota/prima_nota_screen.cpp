/*
 * Shows one year of the cash register and lets the user filter it, add or edit movements, set the
 * opening balance and export the rows as CSV. carica() reads the register and the accounts into
 * members, and ricostruisci() builds the page from those members. A changed filter only rebuilds
 * the page, while another year or a saved change loads again. Loads are numbered in m_carico so
 * that an outdated one drops its result. The coroutines that wait hold a QPointer to the screen,
 * which may be deleted before they resume.
 */
#include "screens/primanota/prima_nota_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/primanota/contabilita_ui.h"
#include "screens/primanota/dialogo_apertura.h"
#include "screens/primanota/dialogo_movimento.h"
#include "screens/primanota/prima_nota_delegate.h"
#include "screens/primanota/prima_nota_model.h"
#include "services/primanota/prima_nota_service.h"
#include "services/profilo/dati_pagamento_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_card_delegate.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_header.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/flusso_layout.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

PrimaNotaScreen::PrimaNotaScreen(QWidget* parent)
    : GlassBackground(nullptr, parent), m_anno(Platform::clock().now().toLocalTime().date().year())
{
    setObjectName(QStringLiteral("primaNotaScreen"));
    // A QCoro task starts at once and runs to its first wait, so the waiting page is already built
    // when the constructor returns.
    carica();
}

QString PrimaNotaScreen::nomeConto(const QString& chiave) const
{
    if (chiave == u"cassa")
        return QStringLiteral("Cassa");
    if (chiave.isEmpty())
        return QStringLiteral("Non attribuito");
    for (const ContoPagamento& c : m_conti) {
        if (c.id == chiave)
            return c.etichetta;
    }
    return QStringLiteral("Conto");
}

// A movement must pass both filters. With the account "cassa" and the kind "uscite", a cash
// receipt passes the first test and fails the second.
QList<MovimentoPrimaNota> PrimaNotaScreen::filtrati() const
{
    // Unfiltered, the rows are the register itself, shared rather than copied.
    if (!filtrato())
        return m_movimenti;
    QList<MovimentoPrimaNota> out;
    for (const MovimentoPrimaNota& m : m_movimenti) {
        // An empty filter means every account, so it cannot be used to pick out the movements
        // whose own contoId is empty.
        if (!m_filtroConto.isEmpty() && m.contoId != m_filtroConto)
            continue;
        const bool passa = m_filtroTipo == u"tutti" || (m_filtroTipo == u"entrate" && m.entrata) ||
                           (m_filtroTipo == u"uscite" && !m.entrata) ||
                           (m_filtroTipo == u"manuali" && m.origine == OrigineMovimento::manuale);
        if (passa)
            out.append(m);
    }
    return out;
}

// A saved opening wins over the proposal, but until one is saved the proposal already counts in
// the balances.
double PrimaNotaScreen::aperturaTotale() const
{
    return m_aperturaSalvata ? m_aperturaSalvata->totale() : m_proposta.totale();
}

// The opening total covers all the accounts together, so it would be wrong as the start of a
// balance over some of the rows; a filtered list starts from zero.
double PrimaNotaScreen::aperturaApplicata() const
{
    return filtrato() ? 0.0 : aperturaTotale();
}

void PrimaNotaScreen::avviso(const QString& testo)
{
    BvSnack::show(this, testo);
}

QCoro::Task<> PrimaNotaScreen::carica()
{
    QPointer<PrimaNotaScreen> self(this);
    const int anno = m_anno;
    // Only the latest load shows: one begun before a save or another year may end after it.
    const quint64 carico = ++m_carico;
    // The null test comes first, because the number can be read only while the screen exists. If
    // load 1 is waiting when the user picks another year, m_carico becomes 2, and load 1 finds 1
    // != 2 on resuming and stops. It must be asked again after each wait, before any member is
    // touched.
    const auto superato = [&self, carico] { return !self || self->m_carico != carico; };
    // The reads go out before the waiting page is built, which they need not wait for;
    // the registers first, the accounts' short read goes while they are read.
    QCoro::Task<CaricoPrimaNota> tRegistro = PrimaNotaService::instance().caricaConApertura(anno);
    QCoro::Task<QList<ContoPagamento>> tConti = DatiPagamentoService::instance().conti();
    m_caricamento = true;
    ricostruisci();
    try {
        // Both reads are already running, so waiting for the accounts first does not delay the
        // register. An error from either one ends in the catch below.
        QList<ContoPagamento> conti = co_await tConti;
        if (superato())
            co_return;
        // The filter row, made while they were read, offers them now; it stays when the registers come.
        m_conti = std::move(conti);
        mettiFiltri();
        CaricoPrimaNota registro = co_await tRegistro;
        if (superato())
            co_return;
        // The movements and both openings change together with no wait between them, so no rebuild
        // can mix the rows of one load with the opening of another. The flag falls before
        // ricostruisci(), which uses it to choose between the waiting body and the table.
        m_movimenti = std::move(registro.movimenti);
        m_aperturaSalvata = std::move(registro.salvata);
        m_proposta = std::move(registro.proposta);
        m_caricamento = false;
        ricostruisci();
    } catch (const std::exception& e) {
        // The error of an outdated load is dropped as well: the newer load owns the page and
        // reports its own.
        if (superato())
            co_return;
        m_caricamento = false;
        ricostruisci();
        avviso(QStringLiteral("Non riesco a leggere il registro: ") + errorText(e));
    }
}

namespace {

// Out of the column at once, deleted at the next turn: the click that got here may be its own.
void togliPn(QVBoxLayout* colonna, QWidget* parte)
{
    // On the first build there is no header or filter row to remove yet.
    if (!parte)
        return;
    // Taking a widget out of a layout leaves it a visible child of the same parent, so without
    // this it would stay painted at its old place until it is deleted.
    parte->hide();
    colonna->removeWidget(parte);
    parte->deleteLater();
}

} // namespace

// For example "2025|cassa|uscite", or "2025||tutti" with no account chosen.
QString PrimaNotaScreen::chiaveFiltri() const
{
    return QString::number(m_anno) + u'|' + m_filtroConto + u'|' + m_filtroTipo;
}

// Holds ids, labels and their order, so a renamed account changes the key just as an added one
// does.
QString PrimaNotaScreen::chiaveConti() const
{
    QString chiave;
    for (const ContoPagamento& c : m_conti)
        chiave += u'|' + c.id + u'=' + c.etichetta;
    return chiave;
}

// The first entry carries the empty id that filtrato() and filtrati() take as no account filter.
// Cash is added by hand because it is not looked up among m_conti.
QList<BvSceltaVoce> PrimaNotaScreen::vociConto() const
{
    QList<BvSceltaVoce> voci{{QString(), QStringLiteral("Tutti i conti")},
                             {QStringLiteral("cassa"), QStringLiteral("Cassa")}};
    for (const ContoPagamento& c : m_conti)
        voci.append(BvSceltaVoce{c.id, c.etichetta});
    return voci;
}

// Called for each change of filter and at the start and end of a load. It keeps the column and,
// where possible, the filter row, and replaces the rest.
void PrimaNotaScreen::ricostruisci()
{
    const QList<MovimentoPrimaNota> righe = filtrati();
    // Totals and table start from the same rows and the same applied opening, so the header's
    // final balance matches the last row's.
    const TotaliPrimaNota totali = PrimaNotaService::totali(righe, aperturaApplicata());
    if (!m_colonna) {
        auto* colonna = new QWidget;
        m_colonna = new QVBoxLayout(colonna);
        m_colonna->setContentsMargins(24, 20, 24, 28);
        m_colonna->setSpacing(14);
        // The parts are inserted by index ahead of this stretch, which stays last and takes up the
        // spare height.
        m_colonna->addStretch(1);
        // The column joins the page before its parts: under the application's style sheet every
        // widget is styled again each time it changes parent, so each part is added where it stays.
        setChild(new BvColonnaScorrevole(colonna, 1180));
    }
    // The header and the body are made anew; the filter row only when what it offers or
    // shows has changed: its drop-downs are the dearest part of the page to make.
    togliPn(m_colonna, m_testata);
    for (QWidget* parte : std::as_const(m_corpo))
        togliPn(m_colonna, parte);
    // The list must be empty before the new parts go in, since its size gives their position in
    // the column.
    m_corpo.clear();

    auto* entrate = new BvCifra(QStringLiteral("Entrate"), euro2(totali.entrate), BvColors::green);
    entrate->setObjectName(QStringLiteral("cifraEntrate"));
    auto* uscite = new BvCifra(QStringLiteral("Uscite"), euro2(totali.uscite), BvColors::red);
    uscite->setObjectName(QStringLiteral("cifraUscite"));
    const double finale = totali.saldoFinale();
    auto* saldo = new BvCifra(QStringLiteral("Saldo finale"), euro2(finale),
                              finale < 0 ? std::optional<QColor>(BvColors::red) : std::nullopt, true);
    saldo->setObjectName(QStringLiteral("cifraSaldoFinale"));
    m_testata = new BvHeader(QStringLiteral("Gestione"), QStringLiteral("Prima nota"),
                             QString::number(righe.size()) + QStringLiteral(" movimenti nel ") +
                                 QString::number(m_anno) + QStringLiteral(" · entrate, uscite e saldo progressivo"),
                             {entrate, uscite, saldo});
    // The header goes in first, because mettiFiltri() inserts the filter row at index 1, right
    // below it.
    metti(0, m_testata);
    mettiFiltri();

    // The old table is only scheduled for deletion, so the QPointer would still lead to it.
    // Clearing it here makes lista() answer null while reading or with no rows.
    m_lista = nullptr;
    auto aggiungi = [this](QWidget* parte) {
        // With the filter row in place the first body part goes to 2 + 0 = 2 and the next to 2 + 1
        // = 3. The part is appended after it is inserted, so that the size still counts only those
        // before it.
        metti(int((m_filtri ? 2 : 1) + m_corpo.size()), parte);
        m_corpo.append(parte);
    };
    if (m_caricamento) {
        aggiungi(ContabilitaUi::attesa(40));
    } else {
        aggiungi(fasciaApertura());
        aggiungi(righe.isEmpty() ? vuoto() : tabella(righe));
    }
    // In a column already on screen the parts reach the scroller's height one layout pass per
    // level, each posted for a later turn: they run now, from the column up, so that the first
    // paint is of the page laid out, not of the column as tall as it was.
    for (QWidget* livello = m_colonna->parentWidget(); livello && livello != this; livello = livello->parentWidget())
        QCoreApplication::sendPostedEvents(livello, QEvent::LayoutRequest);
}

// Also called by carica() between its two waits, when only the accounts are new; the rest of the
// page then stays untouched.
void PrimaNotaScreen::mettiFiltri()
{
    const QString chiave = chiaveFiltri();
    if (m_filtri && chiave != m_chiaveFiltri) {
        togliPn(m_colonna, m_filtri);
        // Set by hand, because the QPointer clears itself only at the actual deletion and the test
        // below would take the old row for a current one.
        m_filtri = nullptr;
    }
    // Made at once, while the first reads are on their way: it is the dearest part of the page.
    if (!m_filtri) {
        m_filtri = filtri();
        m_chiaveFiltri = chiave;
        metti(1, m_filtri);
    }
    // The accounts come after it: what it offers is set in place.
    if (const QString conti = chiaveConti(); m_sceltaConto && conti != m_chiaveConti) {
        m_sceltaConto->setVoci(vociConto());
        m_chiaveConti = conti;
    }
    // Done on each call, even for a kept row: the loading state is not part of chiaveFiltri(), so
    // the buttons would otherwise stay as they were.
    if (m_filtri) {
        m_esporta->setEnabled(!m_caricamento);
        m_ricarica->setEnabled(!m_caricamento);
    }
}

void PrimaNotaScreen::metti(int indice, QWidget* parte)
{
    m_colonna->insertWidget(indice, parte);
    // Shown now, not at the layout's next turn: until then the layout counts it as hidden.
    parte->show();
}

// Builds the row from the current members and records the widgets that mettiFiltri() later updates
// in place. The returned widget has no parent until metti() inserts it.
QWidget* PrimaNotaScreen::filtri()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // The filters wrap onto a second row when the page is narrow, whole, instead of shrinking to "T…".
    auto* scelte = new QWidget;
    auto* flusso = new FlussoLayout(scelte, 8);
    flusso->setContentsMargins(0, 0, 0, 0);
    auto* anno = ContabilitaUi::sceltaAnno(m_anno, [this](int a) {
        // The year must be set before carica(), which reads it at its start. It is also part of
        // chiaveFiltri(), so the row is made again for the new year.
        m_anno = a;
        carica();
    });
    flusso->addWidget(anno);
    auto* conto = new BvScelta(m_filtroConto, vociConto(), [this](const QVariant& v) {
        // The register in memory holds all the accounts, so a rebuild is enough and nothing is
        // read again.
        m_filtroConto = v.toString();
        ricostruisci();
    });
    conto->setObjectName(QStringLiteral("sceltaConto"));
    m_sceltaConto = conto;
    // Recorded together with the entries just offered; without it mettiFiltri() would set the same
    // ones a second time.
    m_chiaveConti = chiaveConti();
    flusso->addWidget(conto);
    // The first string of each pair is the key that filtrati() compares. A key added only here
    // would match no movement and show an empty register.
    const QList<std::pair<QString, QString>> tipi{{QStringLiteral("tutti"), QStringLiteral("Tutti")},
                                                  {QStringLiteral("entrate"), QStringLiteral("Entrate")},
                                                  {QStringLiteral("uscite"), QStringLiteral("Uscite")},
                                                  {QStringLiteral("manuali"), QStringLiteral("Inseriti a mano")}};
    for (const auto& tipo : tipi) {
        const QString chiave = tipo.first;
        const QString& testo = tipo.second;
        // The key is captured by copy, because the button outlives this local list.
        auto* chip = new BvInterruttore(testo, m_filtroTipo == chiave, [this, chiave] {
            m_filtroTipo = chiave;
            ricostruisci();
        });
        chip->setObjectName(QStringLiteral("filtro:") + chiave);
        flusso->addWidget(chip);
    }
    h->addWidget(scelte, 1);
    auto* nuovo = BvButtons::filled(QStringLiteral("Nuovo movimento"));
    nuovo->setObjectName(QStringLiteral("nuovoMovimento"));
    nuovo->setIcon(BvIcon("add").toQIcon(18, BvColors::white));
    // No movement given means a new one.
    connect(nuovo, &QPushButton::clicked, this, [this] { modifica(std::nullopt); });
    h->addWidget(nuovo, 0, Qt::AlignTop);
    m_esporta = new BvBottoneTenue("download", QStringLiteral("Esporta CSV"), [this] { esporta(); });
    m_esporta->setObjectName(QStringLiteral("esportaCsv"));
    m_esporta->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(m_esporta, 0, Qt::AlignTop);
    m_ricarica = new BvIconButton("refresh", 20, BvColors::white, QStringLiteral("Ricarica"), [this] { carica(); });
    m_ricarica->setObjectName(QStringLiteral("ricarica"));
    h->addWidget(m_ricarica, 0, Qt::AlignTop);
    return w;
}

// The band asks for confirmation when there is no saved opening and the proposal is not empty.
// Otherwise it states the opening in use, also when there is nothing to propose.
QWidget* PrimaNotaScreen::fasciaApertura()
{
    const QString totale = euro2(aperturaTotale());
    const QString anno = QString::number(m_anno);
    auto* azioni = new QWidget;
    auto* h = new QHBoxLayout(azioni);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    BvFascia* fascia;
    if (daConfermare()) {
        auto* vaBene = BvButtons::filled(QStringLiteral("Va bene"));
        vaBene->setObjectName(QStringLiteral("aperturaVaBene"));
        // Saves the proposal unchanged. The reload that follows brings it back as the saved
        // opening, and the band changes to its plain form.
        connect(vaBene, &QPushButton::clicked, this, [this] { salvaApertura(m_proposta); });
        h->addWidget(vaBene);
        auto* correggi = new BvBottoneTenue("edit", QStringLiteral("Correggi"), [this] { apriApertura(); });
        correggi->setObjectName(QStringLiteral("aperturaCorreggi"));
        h->addWidget(correggi);
        fascia = new BvFascia("help",
                              QStringLiteral("Saldo iniziale ") + anno + QStringLiteral(" proposto: ") + totale +
                                  QStringLiteral(" — è la chiusura del ") + QString::number(m_anno - 1) +
                                  QStringLiteral(". Confermalo o correggilo."),
                              BvColors::amber, azioni);
    } else {
        auto* modificaB = new BvBottoneTenue("edit", QStringLiteral("Modifica"), [this] { apriApertura(); });
        modificaB->setObjectName(QStringLiteral("aperturaModifica"));
        h->addWidget(modificaB);
        QString testo = QStringLiteral("Saldo iniziale ") + anno + QStringLiteral(": ") + totale;
        // The total shown is the full opening even under a filter, while the balances then start
        // from zero; the note explains the difference.
        if (filtrato())
            testo += QStringLiteral(" (non applicato: stai guardando il registro filtrato)");
        fascia = new BvFascia("savings", testo, BvColors::indigo, azioni);
    }
    fascia->setObjectName(QStringLiteral("fasciaApertura"));
    return fascia;
}

QWidget* PrimaNotaScreen::tabella(const QList<MovimentoPrimaNota>& movimenti)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tabellaPrimaNota"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(PrimaNotaDelegate::testata());
    // Painted rows in a view as tall as they are: the page scrolls, and a
    // year of thousands of movements makes no widget per row.
    auto* modello = new PrimaNotaModel;
    // Rows and balances come from the same list, which keeps them parallel as the model requires.
    // The names are asked of the screen on demand, through nomeConto().
    modello->imposta(movimenti, PrimaNotaService::saldiProgressivi(movimenti, aperturaApplicata()),
                     [this](const QString& k) { return nomeConto(k); });
    auto* delegate = new PrimaNotaDelegate;
    auto* lista = bvListaDipinta(modello, delegate, QStringLiteral("listaPrimaNota"),
                                 PrimaNotaDelegate::kAltezza + BvCardDelegate::kGap);
    lista->setAccessibleName(QStringLiteral("Movimenti"));
    auto apri = [this, modello](const QModelIndex& index) {
        // Rows that cannot be edited ignore the request, whichever way it came.
        if (!index.isValid() || !modello->movimento(index.row()).modificabile())
            return;
        // The dialog's reload rebuilds the page: leave the view's event first.
        QTimer::singleShot(0, this, [this, m = modello->movimento(index.row())] { modifica(m); });
    };
    // A touch on the row or its icon and the view's own activation, such as the Enter key, lead to
    // the same function; the zone is not used.
    connect(delegate, &BvCardLista::toccato, this, [apri](const QModelIndex& index, int) { apri(index); });
    connect(lista, &QListView::activated, this, apri);
    m_lista = lista;
    col->addWidget(lista);
    return w;
}

QWidget* PrimaNotaScreen::vuoto()
{
    auto* aggiungi = BvButtons::filled(QStringLiteral("Aggiungi un movimento"));
    aggiungi->setObjectName(QStringLiteral("aggiungiMovimento"));
    connect(aggiungi, &QPushButton::clicked, this, [this] { modifica(std::nullopt); });
    auto* v = new BvVuoto("menu_book", QStringLiteral("Nessun movimento nel ") + QString::number(m_anno),
                          QStringLiteral("Il registro si riempie da solo con incassi, fatture pagate e F24 versati. "
                                         "Aggiungi a mano solo quello che non risulta altrove: contanti, piccole "
                                         "spese, giroconti."),
                          aggiungi);
    v->setObjectName(QStringLiteral("vuotoPrimaNota"));
    return v;
}

// Takes the movement by value, so the coroutine does not depend on the caller's object while the
// dialog is open.
QCoro::Task<> PrimaNotaScreen::modifica(std::optional<MovimentoPrimaNota> movimento)
{
    QPointer<PrimaNotaScreen> self(this);
    auto* d = new DialogoMovimento(this, std::move(movimento), m_conti);
    const int esito = co_await d->exec();
    // Only a dialog that reports a change leads to a new load; closing it otherwise leaves the
    // page as it is.
    if (self && esito == DialogoMovimento::kCambiato)
        co_await carica();
}

QCoro::Task<> PrimaNotaScreen::apriApertura()
{
    QPointer<PrimaNotaScreen> self(this);
    // Works on a copy, so a cancelled dialog leaves the members as they were.
    SaldiConti iniziali = m_aperturaSalvata ? *m_aperturaSalvata : m_proposta;
    // Each known account, and cash below, gets an entry in the dialog. If the saved opening holds
    // 500 for one account of two, the other and cash are added at 0 and the 500 stays.
    for (const ContoPagamento& c : m_conti) {
        if (!iniziali.contiene(c.id))
            iniziali.imposta(c.id, 0);
    }
    if (!iniziali.contiene(QStringLiteral("cassa")))
        iniziali.imposta(QStringLiteral("cassa"), 0);
    const std::optional<SaldiConti> scelti = co_await DialogoApertura::chiedi(this, m_anno, iniziali, m_proposta,
                                                                              [this](const QString& k) {
                                                                                  return nomeConto(k);
                                                                              });
    // An empty result means that nothing was chosen, and nothing is saved.
    if (self && scelti)
        co_await salvaApertura(*scelti);
}

// Takes the balances by value: the caller may pass m_proposta, which a load can replace while the
// save is waiting. Errors are handled here, so neither the button nor apriApertura() has to catch
// them.
QCoro::Task<> PrimaNotaScreen::salvaApertura(SaldiConti saldi)
{
    QPointer<PrimaNotaScreen> self(this);
    try {
        co_await PrimaNotaService::instance().salvaSaldiApertura(m_anno, saldi);
    } catch (const std::exception& e) {
        if (self)
            avviso(QStringLiteral("Non riesco a salvare il saldo iniziale: ") + errorText(e));
        co_return;
    }
    // Reads everything again instead of patching the members, so that the band, the balances and
    // the totals follow what was stored.
    if (self)
        co_await carica();
}

QCoro::Task<> PrimaNotaScreen::esporta()
{
    // The file's balance starts from zero: the opening is the screen's, never the file's.
    const QList<RigaPrimaNota> righe = PrimaNotaService::conSaldo(filtrati(), 0);
    if (righe.isEmpty()) {
        avviso(QStringLiteral("Non c'è niente da esportare con questi filtri."));
        co_return;
    }
    const QString testo = PrimaNotaService::csv(righe, [this](const QString& k) { return nomeConto(k); });
    const std::optional<QString> percorso = Platform::fileDialogs().saveFile(
        this, QStringLiteral("Salva la prima nota"),
        QStringLiteral("prima_nota_") + QString::number(m_anno) + QStringLiteral(".csv"),
        {QStringLiteral("CSV (*.csv)")});
    // A dismissed file dialog ends the export without a message.
    if (!percorso || percorso->isEmpty())
        co_return;
    // QSaveFile writes to a temporary file and replaces the chosen one only at commit(), so a
    // failed export leaves an existing file as it was.
    QSaveFile file(*percorso);
    // The UTF-8 byte order mark goes first, so that spreadsheet programs recognise the encoding
    // and show accented letters correctly.
    const QByteArray dati = QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
    // The steps run in this order and stop at the first failure. write() returns -1 on error,
    // which also differs from the size, and commit() can still fail after a complete write.
    if (!file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size() || !file.commit()) {
        qWarning().noquote() << "[prima nota] esportazione non riuscita:" << *percorso << file.errorString();
        avviso(QStringLiteral("Non riesco a salvare il file: ") + file.errorString());
        co_return;
    }
    avviso(QStringLiteral("Esportate ") + QString::number(righe.size()) + QStringLiteral(" righe."));
}
