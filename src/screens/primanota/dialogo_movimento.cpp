/*
 * Edits one cash-book movement and writes it through PrimaNotaService. Direction, date, account
 * and cost centre are kept in members that the controls' handlers update, while description,
 * amount and note are read from their fields only on saving. The cost centres arrive later, from a
 * coroutine started at the end of the constructor. Saving and deleting share the m_occupato lock,
 * and each coroutine checks a QPointer after waiting, because the dialog may have been destroyed
 * in the meantime.
 */
#include "screens/primanota/dialogo_movimento.h"

#include "core/bv_importo.h"
#include "core/errors.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/centri_costo/centri_costo_service.h"
#include "services/primanota/prima_nota_service.h"
#include "screens/primanota/contabilita_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_segmenti.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Cash comes first under the fixed id "cassa", then the given accounts in their order, and last
// the empty id, which stands for no account.
QList<BvSceltaVoce> vociContoMovimento(const QList<ContoPagamento>& conti)
{
    QList<BvSceltaVoce> out;
    out.append(BvSceltaVoce{QStringLiteral("cassa"), QStringLiteral("Cassa (contanti)")});
    for (const ContoPagamento& c : conti)
        out.append(BvSceltaVoce{c.id, c.etichetta});
    out.append(BvSceltaVoce{QString(), QStringLiteral("Non attribuito")});
    return out;
}

// The wrapper becomes the parent of campo through the layout. caricaCentri relies on this when it
// swaps the cost-centre control through parentWidget()->layout().
QWidget* didascaliaMovimento(const QString& testo, QWidget* campo)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new BvOcchiello(testo));
    col->addWidget(campo);
    return w;
}

} // namespace

// The base class is initialised first, so the title can still test movimento before it is moved
// into m_originale. From there on, only m_originale tells editing from adding.
DialogoMovimento::DialogoMovimento(QWidget* context, std::optional<MovimentoPrimaNota> movimento,
                                   QList<ContoPagamento> conti)
    : BvDialog(context, movimento ? QStringLiteral("Modifica movimento") : QStringLiteral("Nuovo movimento"))
    , m_originale(std::move(movimento))
{
    setObjectName(QStringLiteral("dialogoMovimento"));
    // A new movement starts as money going out, in cash, dated now; an existing one brings its own
    // values.
    m_data = m_originale ? m_originale->data : Platform::clock().now().toLocalTime();
    m_entrata = m_originale ? m_originale->entrata : false;
    m_conto = m_originale ? m_originale->contoId : QStringLiteral("cassa");
    m_centro = m_originale ? m_originale->centroCostoId : std::nullopt;

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // Segment 0 is money out and 1 is money in; the handler uses the same numbering as the initial
    // selection.
    m_direzione = new BvSegmenti({QStringLiteral("Uscita"), QStringLiteral("Entrata")}, {}, m_entrata ? 1 : 0,
                                 [this](int i) {
                                     m_entrata = i == 1;
                                     m_direzione->setSelected(i);
                                 });
    m_direzione->setObjectName(QStringLiteral("direzione"));
    col->addWidget(m_direzione);
    m_descrizione = new BvCampo(QStringLiteral("Descrizione"),
                                QStringLiteral("es. Cancelleria, rimborso spese, prelievo"));
    m_descrizione->setObjectName(QStringLiteral("descrizione"));
    m_descrizione->edit()->setText(m_originale ? m_originale->descrizione : QString());
    col->addWidget(m_descrizione);

    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    m_importo = new BvCampo(QStringLiteral("Importo (€)"), QStringLiteral("0,00"));
    m_importo->setObjectName(QStringLiteral("importo"));
    m_importo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_importo->edit()->setText(m_originale ? bvImportoCampo(m_originale->importo) : QString());
    riga->addWidget(m_importo, 1);
    m_bottoneData = BvButtons::outlined(QString());
    m_bottoneData->setObjectName(QStringLiteral("dataMovimento"));
    connect(m_bottoneData, &QPushButton::clicked, this, [this] { scegliData(); });
    riga->addWidget(m_bottoneData, 0, Qt::AlignBottom);
    col->addLayout(riga);
    mostraData();

    m_sceltaConto = new BvScelta(m_conto, vociContoMovimento(conti), [this](const QVariant& v) {
        m_conto = v.toString();
        m_sceltaConto->setValue(m_conto);
    });
    m_sceltaConto->setObjectName(QStringLiteral("conto"));
    col->addWidget(didascaliaMovimento(QStringLiteral("Conto"), m_sceltaConto));
    // Starts without entries; caricaCentri replaces the control once the catalogue has been read.
    // Until then m_centro still holds the original centre, so saving early does not lose it.
    m_sceltaCentro = new BvScelta(m_centro.value_or(QString()), {}, [this](const QVariant& v) {
        m_centro = v.toString();
        m_sceltaCentro->setValue(*m_centro);
    });
    m_sceltaCentro->setObjectName(QStringLiteral("centro"));
    col->addWidget(didascaliaMovimento(QStringLiteral("Centro di costo (facoltativo)"), m_sceltaCentro));
    m_nota = new BvCampo(QStringLiteral("Nota (facoltativa)"));
    m_nota->setObjectName(QStringLiteral("nota"));
    m_nota->edit()->setText(m_originale ? m_originale->nota.value_or(QString()) : QString());
    col->addWidget(m_nota);
    m_messaggio = ContabilitaUi::messaggioDialogo();
    col->addWidget(m_messaggio);
    setContent(body);

    // Only an existing movement can be deleted; for a new one m_elimina stays null.
    if (m_originale) {
        m_elimina = addAction(QStringLiteral("Elimina"), kDismissed);
        m_elimina->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::red.name()));
        // Drops the click's existing connections to the dialog, so that elimina can ask first and
        // stay open on failure. The order matters: after the connect, this would remove the new
        // handler too.
        disconnect(m_elimina, &QPushButton::clicked, this, nullptr);
        connect(m_elimina, &QPushButton::clicked, this, [this] { elimina(); });
    }
    m_annulla = addAction(QStringLiteral("Annulla"), kDismissed);
    m_salva = addAction(QStringLiteral("Salva"), kDismissed);
    disconnect(m_salva, &QPushButton::clicked, this, nullptr);
    connect(m_salva, &QPushButton::clicked, this, [this] { salva(); });
    m_descrizione->edit()->setFocus();
    // Not awaited, so the dialog is usable while the catalogue loads. It comes last because it
    // needs m_sceltaCentro already placed in its layout.
    caricaCentri();
}

QString DialogoMovimento::messaggio() const
{
    return m_messaggio->isVisibleTo(this) ? m_messaggio->text() : QString();
}

void DialogoMovimento::mostraData()
{
    m_bottoneData->setText(ItalianFormat::data(m_data.date()));
}

QCoro::Task<> DialogoMovimento::caricaCentri()
{
    // Guards the return from the wait: if the dialog has been destroyed, no member may be touched.
    QPointer<DialogoMovimento> self(this);
    try {
        const QList<CentroCosto> centri = co_await CentriCostoService::instance().catalogo();
        if (!self)
            co_return;
        QList<BvSceltaVoce> voci;
        for (const CentroCosto& c : centri)
            voci.append(BvSceltaVoce{c.id, c.nome});
        // The new control starts from the current m_centro, not from the original movement.
        auto* nuova = new BvScelta(m_centro.value_or(QString()), voci, [this](const QVariant& v) {
            m_centro = v.toString();
            m_sceltaCentro->setValue(*m_centro);
        });
        nuova->setObjectName(QStringLiteral("centro"));
        // replaceWidget hands back the old layout item, which the caller owns; the delete frees
        // that item and not the widget. The old control is still needed here to reach the layout,
        // so it is released only afterwards and m_sceltaCentro is redirected last.
        delete m_sceltaCentro->parentWidget()->layout()->replaceWidget(m_sceltaCentro, nuova);
        m_sceltaCentro->deleteLater();
        m_sceltaCentro = nuova;
        // The catalogue can arrive during a save or deletion, and the new control must not be
        // usable then.
        nuova->setEnabled(!m_occupato);
    } catch (const std::exception&) {
        // Without the catalogue the choice stays empty: the movement can be saved all the same.
    }
}

QCoro::Task<> DialogoMovimento::scegliData()
{
    QPointer<DialogoMovimento> self(this);
    const QDate d = m_data.date();
    // The range follows the movement's date, not today's: a date in May 2025 allows 1 January 2022
    // to 1 January 2027.
    const std::optional<QDate> scelta = co_await BvSceltaData::chiedi(this, QStringLiteral("Data del movimento"),
                                                                      QStringLiteral("Data"), QDate(d.year() - 3, 1, 1),
                                                                      QDate(d.year() + 2, 1, 1), d);
    if (!self || !scelta)
        co_return;
    // Only the day changes; the time of day is carried over from the previous value.
    m_data = QDateTime(*scelta, m_data.time());
    mostraData();
}

// Disables every action button, cancel included, while the service is working, and shows the
// progress in the save button's label.
void DialogoMovimento::setOccupato(bool occupato)
{
    m_occupato = occupato;
    for (QPushButton* b : actions())
        b->setEnabled(!occupato);
    m_salva->setText(occupato ? QStringLiteral("Salvo…") : QStringLiteral("Salva"));
}

QCoro::Task<> DialogoMovimento::salva()
{
    // A second call while a save or deletion is running ends here, so the same movement is not
    // sent twice.
    if (m_occupato)
        co_return;
    // Empty text hides the line. The panel is laid out again in both cases, because the line
    // appearing or vanishing changes the height of the content.
    const auto avviso = [this](const QString& t) {
        m_messaggio->setText(t);
        m_messaggio->setVisible(!t.isEmpty());
        layoutPanel();
    };
    const QString descrizione = m_descrizione->text().trimmed();
    if (descrizione.isEmpty()) {
        avviso(QStringLiteral("Serve una descrizione: fra sei mesi deve dirti ancora qualcosa."));
        co_return;
    }
    const std::optional<double> importo = bvImportoLetto(m_importo->text().trimmed());
    // The negated comparison refuses zero, negative values and NaN alike. The amount is thus
    // always positive, and the direction is carried by entrata.
    if (!importo || !(*importo > 0)) {
        avviso(QStringLiteral("Importo non valido."));
        co_return;
    }
    // Locked only after the checks have passed, so the early exits above need no unlocking.
    setOccupato(true);
    avviso(QString());
    MovimentoPrimaNota m;
    // A new movement goes to add with an empty id; an edited one keeps its id, which update uses
    // as the key.
    m.id = m_originale ? m_originale->id : QString();
    m.data = m_data;
    m.descrizione = descrizione;
    m.importo = *importo;
    m.entrata = m_entrata;
    m.contoId = m_conto;
    m.origine = OrigineMovimento::manuale;
    const QString nota = m_nota->text().trimmed();
    if (!nota.isEmpty())
        m.nota = nota;
    // An empty id means no cost centre, so it is stored as nullopt and not as an empty string.
    m.centroCostoId = m_centro && !m_centro->isEmpty() ? m_centro : std::nullopt;
    QPointer<DialogoMovimento> self(this);
    try {
        // Both calls throw on failure; the handler below unlocks the dialog and keeps what was
        // typed, so the user can try again.
        if (m_originale)
            co_await PrimaNotaService::instance().update(m.id, m);
        else
            co_await PrimaNotaService::instance().add(m);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setOccupato(false);
        avviso(QStringLiteral("Non riesco a salvare: ") + errorText(e));
        co_return;
    }
    // The movement is already stored at this point; if the dialog has gone, only its closing is
    // skipped.
    if (self)
        done(kCambiato);
}

QCoro::Task<> DialogoMovimento::elimina()
{
    // Besides the lock, there must be an original movement, since its id is what gets removed.
    if (m_occupato || !m_originale)
        co_return;
    QPointer<DialogoMovimento> self(this);
    const std::optional<bool> si = co_await BvDialog::conferma(
        this, QStringLiteral("Eliminare il movimento?"),
        QStringLiteral("La riga sparisce dal registro e il saldo si ricalcola. Non si può annullare."),
        QStringLiteral("Annulla"), QStringLiteral("Elimina"));
    // Closing the question without an answer gives no value, which counts as a no.
    if (!self || !si.value_or(false))
        co_return;
    // The lock is taken after the confirmation, so declining leaves the dialog as it was.
    setOccupato(true);
    try {
        co_await PrimaNotaService::instance().remove(m_originale->id);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Unlocked again on failure, with the reason shown, so that deleting can be retried or the
        // dialog cancelled.
        setOccupato(false);
        m_messaggio->setText(QStringLiteral("Non riesco a eliminare: ") + errorText(e));
        m_messaggio->show();
        layoutPanel();
        co_return;
    }
    // Ends with the same code as a save, so the result does not tell the caller which of the two
    // took place.
    if (self)
        done(kCambiato);
}
