/*
 * Pairs the movements of a bank statement with open invoices and marks the confirmed ones as paid.
 * importa reads the file, loads the open issued and received invoices and fills m_righe; ricalcola
 * runs the matching over them, and ridisegna rebuilds the table from m_righe, which holds the
 * state the widgets only mirror. The user can tick, remove or pick a match by hand before conferma
 * writes the payments and drops the settled rows. Row numbers are plain indexes into m_righe, and
 * m_occupato keeps a second import from starting during a running one.
 */
#include "screens/incassi/riconciliazione_screen.h"

#include "core/money.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "services/incassi/estratto_conto_da_file.h"
#include "services/scadenzario/scadenzario_service.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"
#include "widgets/import_progress.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString dataIt(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

// An absent or empty number becomes a dash, as in "N. — · Alfa", so the label keeps its shape.
QString etichettaFattura(const ScadenzaFattura& f)
{
    return QStringLiteral("N. ") + (f.numero() && !f.numero()->isEmpty() ? *f.numero() : QStringLiteral("—")) +
           QStringLiteral(" · ") + f.controparte();
}

// The open invoices of a live list's first value, or its failure.
QCoro::Task<QList<ScadenzaFattura>> aperte(std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> stream)
{
    // The wait object is copied into both callbacks, so whichever fires first can wake this
    // coroutine. The stream is taken by value and therefore lives in the coroutine until it ends.
    const AttesaEsito<ScadenzarioService::Elenco> esito;
    auto errore = std::make_shared<std::exception_ptr>();
    // The callbacks are bound to this local object, so they end with the coroutine.
    QObject contesto;
    stream->onValue(&contesto, [esito](const ScadenzarioService::Elenco& e) { esito.consegna(e); });
    // The exception is stored before the empty result is delivered, because the waiter looks at it
    // as soon as it resumes.
    stream->onError(&contesto, [esito, errore](std::exception_ptr e) {
        *errore = e;
        esito.consegna(std::nullopt);
    });
    const std::optional<ScadenzarioService::Elenco> letto = co_await esito;
    // The failure is thrown again here so that it reaches the catch in importa, instead of passing
    // for an empty list of invoices.
    if (*errore)
        std::rethrow_exception(*errore);
    QList<ScadenzaFattura> out;
    if (letto)
        for (const ScadenzaFattura& f : letto->voci)
            if (!f.saldata())
                out.append(f);
    co_return out;
}

} // namespace

// Builds the heading and a stack of two pages. Everything ridisegna touches (table, count and
// confirm button) is created here once; later only its content changes.
RiconciliazioneScreen::RiconciliazioneScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("riconciliazioneScreen"));
    auto* pagina = new QWidget;
    auto* col = new QVBoxLayout(pagina);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    auto* testa = new QHBoxLayout;
    auto* titoli = new QVBoxLayout;
    titoli->addWidget(new BvOcchiello(QStringLiteral("Gestione")));
    titoli->addWidget(new BvLabel(QStringLiteral("Riconciliazione bancaria"), {26, 800}));
    titoli->addWidget(new BvLabel(QStringLiteral("Importa l'estratto conto e abbina i movimenti alle fatture aperte."),
                                  {13.5, 500, BvColors::textDim()}));
    testa->addLayout(titoli, 1);
    m_cambia = BvButtons::outlined(QStringLiteral("Cambia file"));
    m_cambia->setObjectName(QStringLiteral("cambiaFile"));
    m_cambia->setIcon(BvIcon("upload_file").toQIcon(18, BvColors::pink));
    // Hidden until a first import succeeds; before that the intro page has its own import button.
    m_cambia->hide();
    connect(m_cambia, &QPushButton::clicked, this, [this] { importa(); });
    testa->addWidget(m_cambia, 0, Qt::AlignTop);
    col->addLayout(testa);

    m_corpo = new QStackedWidget;
    // The order of the pages matters: the intro is page 0 and the table page 1, the index importa
    // switches to.
    m_corpo->addWidget(intro());
    auto* tavola = new QWidget;
    auto* tv = new QVBoxLayout(tavola);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(10);
    tv->addWidget(barraRegole());
    m_tabella = new QTableWidget(0, 5);
    m_tabella->setObjectName(QStringLiteral("tabellaRiconciliazione"));
    m_tabella->setHorizontalHeaderLabels({QString(), QStringLiteral("Data"), QStringLiteral("Descrizione"),
                                          QStringLiteral("Importo"), QStringLiteral("Fattura abbinata")});
    m_tabella->verticalHeader()->hide();
    m_tabella->setSelectionMode(QAbstractItemView::NoSelection);
    m_tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The invoice column takes the remaining width, since its label is the one that can be elided.
    m_tabella->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_tabella->setColumnWidth(0, 36);
    m_tabella->setColumnWidth(1, 100);
    m_tabella->setColumnWidth(2, 320);
    m_tabella->setColumnWidth(3, 120);
    tv->addWidget(m_tabella, 1);
    auto* piede = new QHBoxLayout;
    m_conteggio = new BvLabel(QString(), {13, 500, BvColors::textDim()});
    m_conteggio->setObjectName(QStringLiteral("conteggioAbbinati"));
    piede->addWidget(m_conteggio, 1);
    m_conferma = BvButtons::raised(QStringLiteral("Conferma 0 abbinamenti"));
    m_conferma->setObjectName(QStringLiteral("confermaAbbinamenti"));
    m_conferma->setIcon(BvIcon("check").toQIcon(18, BvColors::white));
    connect(m_conferma, &QPushButton::clicked, this, [this] { conferma(); });
    piede->addWidget(m_conferma);
    tv->addLayout(piede);
    m_corpo->addWidget(tavola);
    col->addWidget(m_corpo, 1);
    setChild(pagina);
}

// The button is kept in m_importa because setOccupato has to disable it during an import, although
// the empty-state widget shows it.
QWidget* RiconciliazioneScreen::intro()
{
    m_importa = BvButtons::filled(QStringLiteral("Importa estratto conto"));
    m_importa->setObjectName(QStringLiteral("importaEstratto"));
    m_importa->setIcon(BvIcon("upload_file").toQIcon(18, BvColors::white));
    connect(m_importa, &QPushButton::clicked, this, [this] { importa(); });
    return new BvVuoto("account_balance", QStringLiteral("Concilia incassi e pagamenti"),
                       QStringLiteral(
                           "Scarica dalla banca l'estratto conto in QIF (Microsoft Money) o in CSV. Abbino io "
                           "i movimenti alle fatture aperte per importo e data: tu regoli le tolleranze e "
                           "confermi in blocco."),
                       m_importa);
}

QWidget* RiconciliazioneScreen::barraRegole()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icona = new QLabel;
    icona->setPixmap(BvIcon("tune").pixmap(18, BvColors::pink));
    h->addWidget(icona);
    h->addWidget(new BvOcchiello(QStringLiteral("Regole")));
    h->addSpacing(16);
    h->addWidget(new BvOcchiello(QStringLiteral("Tolleranza")));
    // The kit's drop-downs: the wheel passing over them scrolls the page, and each entry shows whole.
    QList<BvSceltaVoce> tolleranze;
    // The pairs are written label first, while the drop-down entry takes the value first, hence
    // the swap in the append. The values are in euro.
    for (const auto& [t, v] : QList<QPair<QString, double>>{{QStringLiteral("Esatta"), 0},
                                                            {QStringLiteral("± 0,02 €"), 0.02},
                                                            {QStringLiteral("± 0,50 €"), 0.5},
                                                            {QStringLiteral("± 1,00 €"), 1},
                                                            {QStringLiteral("± 5,00 €"), 5}})
        tolleranze.append({v, t});
    // The new value is stored before ricalcola runs, because the matching reads the member and not
    // the drop-down. The same holds for the window below.
    m_tolleranzaScelta = new BvScelta(m_tolleranza, tolleranze, [this](const QVariant& v) {
        m_tolleranza = v.toDouble();
        m_tolleranzaScelta->setValue(v);
        ricalcola();
    });
    m_tolleranzaScelta->setObjectName(QStringLiteral("sceltaTolleranza"));
    h->addWidget(m_tolleranzaScelta);
    h->addSpacing(12);
    h->addWidget(new BvOcchiello(QStringLiteral("Finestra")));
    QList<BvSceltaVoce> finestre;
    // The values are days. "Qualsiasi" is no special case but a window of 3650 days, about ten
    // years.
    for (const auto& [t, v] : QList<QPair<QString, int>>{{QStringLiteral("30 giorni"), 30},
                                                         {QStringLiteral("60 giorni"), 60},
                                                         {QStringLiteral("90 giorni"), 90},
                                                         {QStringLiteral("180 giorni"), 180},
                                                         {QStringLiteral("Qualsiasi"), 3650}})
        finestre.append({v, t});
    m_finestraScelta = new BvScelta(m_finestra, finestre, [this](const QVariant& v) {
        m_finestra = v.toInt();
        m_finestraScelta->setValue(v);
        ricalcola();
    });
    m_finestraScelta->setObjectName(QStringLiteral("sceltaFinestra"));
    h->addWidget(m_finestraScelta);
    h->addStretch(1);
    auto* ricalcolaB = BvButtons::outlined(QStringLiteral("Ricalcola"));
    ricalcolaB->setObjectName(QStringLiteral("ricalcola"));
    ricalcolaB->setIcon(BvIcon("refresh").toQIcon(18, BvColors::pink));
    connect(ricalcolaB, &QPushButton::clicked, this, [this] { ricalcola(); });
    h->addWidget(ricalcolaB);
    return new GlassCard(w, QMargins(14, 10, 14, 10));
}

QString RiconciliazioneScreen::riepilogo() const
{
    return m_conteggio->text();
}

// Redraws as well, because the confirm button depends both on this flag and on the number of
// ticked rows, and that rule is kept in ridisegna alone.
void RiconciliazioneScreen::setOccupato(bool occupato)
{
    m_occupato = occupato;
    m_importa->setEnabled(!occupato);
    m_cambia->setEnabled(!occupato);
    ridisegna();
}

// Existing rows are replaced only once the file and both invoice lists have been read, so a
// cancelled or failed import leaves the current table as it was. Each exit on a living screen must
// clear the busy flag, or the import buttons stay disabled.
QCoro::Task<> RiconciliazioneScreen::importa()
{
    if (m_occupato)
        co_return;
    QPointer<RiconciliazioneScreen> self(this);
    setOccupato(true);
    try {
        const std::optional<QString> percorso = EstrattoContoDaFile::scegliFile();
        if (!percorso) {
            setOccupato(false);
            co_return;
        }
        // A long statement is read on a thread of its own, under the progress dialog.
        const QString titolo = QStringLiteral("Leggo l'estratto conto");
        const QStringList passi{QStringLiteral("Apro il file…"), QStringLiteral("Riconosco i movimenti…")};
        // The path is copied into a local so that the reading task captures the string itself and
        // not the screen.
        const QString file = *percorso;
        const std::function<QCoro::Task<QList<MovimentoBancario>>()> leggi = [file] {
            return EstrattoContoDaFile::leggi(file);
        };
        ImportOutcome<QList<MovimentoBancario>> esito =
            co_await ImportProgress::run<QList<MovimentoBancario>>(this, titolo, passi, leggi);
        if (!self)
            co_return;
        if (esito.failed()) {
            // A cancellation by the user closes without a message; only a real failure is
            // reported.
            if (!esito.annullato())
                BvSnack::show(this, QStringLiteral("Import non riuscito: ") + esito.errorText());
            setOccupato(false);
            co_return;
        }
        const std::optional<QList<MovimentoBancario>> movimenti = std::move(esito.value);
        // A file that yields no movements counts as a failed import: the user is told to check the
        // format and no invoices are loaded.
        if (movimenti->isEmpty()) {
            BvSnack::show(this, QStringLiteral("Nessun movimento riconosciuto. Controlla il formato del file."));
            setOccupato(false);
            co_return;
        }
        // Both lists go into locals first. Nothing between the two waits uses the screen, so one
        // test after the second is enough before the members are assigned.
        QList<ScadenzaFattura> emesse = co_await aperte(ScadenzarioService::instance().watchEmesse());
        QList<ScadenzaFattura> passive = co_await aperte(ScadenzarioService::instance().watchPassive());
        if (!self)
            co_return;
        m_emesse = std::move(emesse);
        m_passive = std::move(passive);
        m_righe.clear();
        for (const MovimentoBancario& m : *movimenti) {
            // A new row starts with the movement alone; its match comes from the ricalcola call
            // below, once all the rows are in place.
            RigaRiconciliazione r;
            r.movimento = m;
            m_righe.append(r);
        }
        m_importato = true;
        m_corpo->setCurrentIndex(1);
        m_cambia->show();
        ricalcola();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[riconciliazione] import non riuscito:" << errorText(e);
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Import non riuscito: ") + errorText(e));
    }
    // Reached both after a successful import and after a caught error on a living screen.
    setOccupato(false);
}

// Runs the matching again with the current tolerance and window over the rows and invoices already
// in memory; neither the file nor the service is read again.
void RiconciliazioneScreen::ricalcola()
{
    Riconciliazione::ricalcola(m_righe, m_emesse, m_passive, m_tolleranza, m_finestra);
    ridisegna();
}

// Rebuilds every row from m_righe, so any change to a row needs only a call here to show. It also
// derives the two counts: with 10 movements, 6 matched and 4 of those ticked, it shows "6 abbinati
// · 10 movimenti" and "Conferma 4 abbinamenti".
void RiconciliazioneScreen::ridisegna()
{
    m_tabella->setRowCount(int(m_righe.size()));
    int abbinati = 0;
    int scelti = 0;
    for (int i = 0; i < m_righe.size(); ++i) {
        const RigaRiconciliazione& r = m_righe.at(i);
        abbinati += r.fattura.has_value();
        // A tick counts only together with an invoice, the same condition conferma uses to collect
        // its rows.
        scelti += r.fattura && r.selezionata;
        auto* spunta = new QCheckBox;
        spunta->setObjectName(QStringLiteral("spunta"));
        // Set before the signal is connected, so filling the table does not count as a click and
        // start another redraw.
        spunta->setChecked(r.selezionata);
        spunta->setEnabled(r.fattura.has_value());
        connect(spunta, &QCheckBox::toggled, this, [this, i](bool on) {
            // The index was captured when the row was drawn, so it is checked against the current
            // list.
            if (i < m_righe.size()) {
                m_righe[i].selezionata = on;
                // The redraw replaces this very checkbox, which is still emitting its signal.
                // Queuing it lets the handler return before the widget goes away.
                QMetaObject::invokeMethod(
                    this, [this] { ridisegna(); }, Qt::QueuedConnection);
            }
        });
        m_tabella->setCellWidget(i, 0, spunta);
        m_tabella->setItem(i, 1, new QTableWidgetItem(dataIt(r.movimento.data)));
        m_tabella->setItem(i, 2, new QTableWidgetItem(r.movimento.descrizione));
        auto* importo = new QTableWidgetItem(QLocale(QLocale::Italian).toString(r.movimento.importo, 'f', 2));
        importo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Money in is green and money out amber; the sign also decides which invoices a row can be
        // matched with.
        importo->setForeground(r.movimento.importo > 0 ? BvColors::green : BvColors::amber);
        QFont f = importo->font();
        f.setBold(true);
        importo->setFont(f);
        m_tabella->setItem(i, 3, importo);
        m_tabella->setCellWidget(i, 4, cellaFattura(i));
    }
    m_conteggio->setText(QString::number(abbinati) + QStringLiteral(" abbinati · ") + QString::number(m_righe.size()) +
                         QStringLiteral(" movimenti"));
    m_conferma->setText(QStringLiteral("Conferma ") + QString::number(scelti) + QStringLiteral(" abbinamenti"));
    // Disabled during an import or a save as well as with nothing ticked, which keeps a second
    // confirmation from starting through the button.
    m_conferma->setEnabled(!m_occupato && scelti > 0);
}

// Gives an unmatched row a button for matching by hand, and a matched row its invoice label with a
// button to remove it. The handlers keep the row number and not the row, as m_righe may be
// replaced between redraws.
QWidget* RiconciliazioneScreen::cellaFattura(int riga)
{
    const RigaRiconciliazione& r = m_righe.at(riga);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(6, 0, 6, 0);
    if (!r.fattura) {
        auto* abbina = BvButtons::text(QStringLiteral("Abbina…"));
        abbina->setObjectName(QStringLiteral("abbina"));
        abbina->setIcon(BvIcon("link").toQIcon(16, BvColors::pink));
        connect(abbina, &QPushButton::clicked, this, [this, riga] { abbinaManuale(riga); });
        h->addWidget(abbina);
        h->addStretch(1);
        return w;
    }
    // The icon marks matches found by the program; abbina clears the flag, so a match chosen by
    // hand has none.
    if (r.automatico) {
        auto* icona = new QLabel;
        icona->setObjectName(QStringLiteral("automatico"));
        icona->setPixmap(BvIcon("auto_awesome").pixmap(16, BvColors::pink));
        h->addWidget(icona);
    }
    auto* t = new BvLabel(etichettaFattura(*r.fattura), {13, 600});
    t->setObjectName(QStringLiteral("fatturaAbbinata"));
    t->setElided(true);
    h->addWidget(t, 1);
    auto* togli = new BvIconButton("close", 16, BvColors::textMut(), QStringLiteral("Rimuovi abbinamento"),
                                   [this, riga] {
                                       if (riga < m_righe.size()) {
                                           // The invoice and both flags are cleared together, so
                                           // the row falls back to the unmatched form and leaves
                                           // the confirm count.
                                           m_righe[riga].fattura.reset();
                                           m_righe[riga].automatico = false;
                                           m_righe[riga].selezionata = false;
                                           // Queued because the redraw replaces the cell holding
                                           // the button that was just pressed.
                                           QMetaObject::invokeMethod(
                                               this, [this] { ridisegna(); }, Qt::QueuedConnection);
                                       }
                                   });
    togli->setObjectName(QStringLiteral("rimuoviAbbinamento"));
    h->addWidget(togli);
    return w;
}

// Attaches an invoice by id and ticks the row at once, replacing any match it had. An id not found
// on the row's side leaves the row unchanged.
void RiconciliazioneScreen::abbina(int riga, const QString& id)
{
    if (riga < 0 || riga >= m_righe.size())
        return;
    // A positive amount is a receipt and looks among the issued invoices; zero or a negative
    // amount looks among the received ones.
    const QList<ScadenzaFattura>& lato = m_righe.at(riga).movimento.importo > 0 ? m_emesse : m_passive;
    for (const ScadenzaFattura& f : lato)
        if (f.id() == id) {
            m_righe[riga].fattura = f;
            m_righe[riga].automatico = false;
            m_righe[riga].selezionata = true;
        }
    ridisegna();
}

// Offers the open invoices that are still free for the row and hands the chosen id to abbina,
// which does the actual change.
QCoro::Task<> RiconciliazioneScreen::abbinaManuale(int riga)
{
    if (riga >= m_righe.size())
        co_return;
    QPointer<RiconciliazioneScreen> self(this);
    // Invoices held by any row are left out, ticked or not, so the dialog cannot give one invoice
    // to two movements. Removing a match makes its invoice available again.
    QSet<QString> prese;
    for (const RigaRiconciliazione& r : m_righe)
        if (r.fattura)
            prese.insert(r.fattura->id());
    QList<ScadenzaFattura> candidate;
    for (const ScadenzaFattura& f : m_righe.at(riga).movimento.importo > 0 ? m_emesse : m_passive)
        if (!prese.contains(f.id()))
            candidate.append(f);
    // The earliest due date comes first, and invoices due on the same day keep the order of the
    // loaded list.
    std::stable_sort(candidate.begin(), candidate.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.scadenza < b.scadenza; });

    auto* d = new BvDialog(this, QStringLiteral("Abbina a fattura"));
    auto* contenuto = new QWidget;
    contenuto->setMinimumSize(420, 420);
    auto* col = new QVBoxLayout(contenuto);
    auto* cerca = new QLineEdit;
    cerca->setObjectName(QStringLiteral("cercaAbbina"));
    cerca->setPlaceholderText(QStringLiteral("Cerca per cliente o numero…"));
    col->addWidget(cerca);
    auto* lista = new QListWidget;
    lista->setObjectName(QStringLiteral("candidateAbbina"));
    col->addWidget(lista, 1);
    auto* nessuna = new BvLabel(QStringLiteral("Nessuna fattura aperta disponibile."), {13, 500, BvColors::textMut()});
    col->addWidget(nessuna);
    // The lambda holds its own copy of the candidates, because it runs again on each change of the
    // search text. The match is a case-insensitive part of the counterparty or the number, and an
    // empty search lists them all.
    auto riempi = [lista, nessuna, candidate](const QString& testo) {
        lista->clear();
        const QString q = testo.toLower();
        for (const ScadenzaFattura& f : candidate) {
            if (!q.isEmpty() && !f.controparte().toLower().contains(q) &&
                !f.numero().value_or(QString()).toLower().contains(q))
                continue;
            // What is still owed is what a movement can settle: a part-paid invoice shows its residual.
            const double resta = f.residuo();
            // With a total of 1000 and 400 still owed the entry shows both amounts; the tolerance
            // keeps a rounding difference from making an unpaid invoice look part-paid.
            const QString importo = resta < f.totale - Money::kZeroTolerance
                                        ? QStringLiteral("resta ") + euro2(resta) + QStringLiteral(" di ") +
                                              euro2(f.totale)
                                        : euro2(f.totale);
            auto* item = new QListWidgetItem(etichettaFattura(f) + QStringLiteral("\nScad. ") + dataIt(f.scadenza) +
                                             QStringLiteral("   ") + importo);
            // The id travels with the entry, since the visible text is only a label and need not
            // be unique.
            item->setData(Qt::UserRole, f.id());
            lista->addItem(item);
        }
        // The notice also appears when the search text filters out all the candidates.
        nessuna->setVisible(lista->count() == 0);
    };
    riempi(QString());
    connect(cerca, &QLineEdit::textChanged, contenuto, riempi);
    // The id is stored on the list before the dialog closes, because the dialog's result carries
    // only a number: 1 for a choice, 0 for "Annulla".
    connect(lista, &QListWidget::itemClicked, d, [d, lista](QListWidgetItem* it) {
        lista->setProperty("scelta", it->data(Qt::UserRole));
        d->done(1);
    });
    d->setContent(contenuto);
    d->addAction(QStringLiteral("Annulla"), 0);
    cerca->setFocus();
    const int esito = co_await d->exec();
    if (!self || esito != 1)
        co_return;
    // The rows may have changed while the dialog was open, so abbina checks the index again.
    abbina(riga, lista->property("scelta").toString());
}

// Marks the invoice of each ticked row as paid, one after the other, and removes those rows only
// when all the writes have succeeded.
QCoro::Task<> RiconciliazioneScreen::conferma()
{
    QList<int> scelte;
    for (int i = 0; i < m_righe.size(); ++i)
        if (m_righe.at(i).fattura && m_righe.at(i).selezionata)
            scelte.append(i);
    if (scelte.isEmpty()) {
        BvSnack::show(this, QStringLiteral("Nessun abbinamento da confermare."));
        co_return;
    }
    QPointer<RiconciliazioneScreen> self(this);
    setOccupato(true);
    // The writes read from a copy, so the indexes and invoices collected above stay fixed across
    // the waits even if the user changes a tick meanwhile.
    const QList<RigaRiconciliazione> righe = m_righe;
    try {
        for (int i : scelte) {
            const RigaRiconciliazione& r = righe.at(i);
            // The movement's date, so a December receipt stays in December.
            co_await ScadenzarioService::instance().segnaPagataById(r.fattura->id(), true, r.fattura->inArchivio,
                                                                    r.movimento.data);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[riconciliazione] pagamento non segnato:" << errorText(e);
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Errore nel salvataggio: ") + errorText(e));
        setOccupato(false);
        co_return;
    }
    if (!self)
        co_return;
    // The paid invoices also leave the two lists in memory, or the next ricalcola or manual match
    // could offer them again.
    QSet<QString> scritte;
    for (int i : scelte)
        scritte.insert(righe.at(i).fattura->id());
    auto togli = [&scritte](QList<ScadenzaFattura>& l) {
        l.erase(std::remove_if(l.begin(), l.end(),
                               [&scritte](const ScadenzaFattura& f) { return scritte.contains(f.id()); }),
                l.end());
    };
    togli(m_emesse);
    togli(m_passive);
    // Removal runs from the highest index down, so the remaining ones stay valid: for rows 1 and
    // 3, taking out 1 first would move row 3 to position 2.
    for (qsizetype k = scelte.size() - 1; k >= 0; --k)
        m_righe.removeAt(scelte.at(k));
    BvSnack::show(this, QString::number(scelte.size()) + QStringLiteral(" fatture riconciliate e segnate pagate ✓"));
    // Clears the busy flag and, through its redraw, brings the table and the counts in line with
    // the shortened list.
    setOccupato(false);
}
