/*
 * Builds the form that adds or edits one collection, and the dialog that confirms a deletion.
 * Whether m_esistente holds a value decides the mode: title, button text, date hint, delete button
 * and the service call all follow from it. Saving and deleting are coroutines that wait for
 * IncassiService and emit salvato or eliminato only after it succeeds; a failure goes to fallito
 * and emits nothing. The sheet can be destroyed during a wait, so both watch it through a
 * QPointer.
 */
#include "screens/incassi/incasso_sheet.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/errors.h"
#include "core/euro_format.h"
#include "core/importo_digitato.h"
#include "core/italian_format.h"
#include "services/incassi/incassi_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

BvChip::Look lookChip(bool scelto)
{
    BvChip::Look l;
    l.fill = scelto ? bvAlpha(BvColors::pink, 0.22) : BvColors::glassFill();
    l.border = scelto ? BvColors::pink : BvColors::glassBorder();
    l.content = scelto ? BvColors::pink : BvColors::textDim();
    l.weight = scelto ? 700 : 500;
    l.padH = 6;
    l.textSize = 13;
    return l;
}

} // namespace

// Gives true only for result 1, the "Elimina" button; any other way the dialog ends counts as a
// refusal.
QCoro::Task<bool> chiediEliminaIncasso(QWidget* context, double importo)
{
    auto* d = new BvDialog(context, QStringLiteral("Eliminare l'incasso?"),
                           QStringLiteral("Vuoi eliminare l'incasso da ") + euro2(importo) +
                               QStringLiteral("? L'operazione non è reversibile."));
    d->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* si = d->addAction(QStringLiteral("Elimina"), 1);
    si->setObjectName(QStringLiteral("confermaElimina"));
    si->setStyleSheet(QStringLiteral("QPushButton[bvStile=\"testo\"] { color: %1; }").arg(BvColors::red.name()));
    co_return co_await d->exec() == 1;
}

// The base class is initialised before the members, so `esistente` is read for its date before
// being moved into m_esistente. From there on the body must use the member, not the parameter.
// When editing, `iniziale` is ignored.
IncassoSheet::IncassoSheet(std::optional<Incasso> esistente, QDate iniziale, QWidget* parent)
    : FoglioImporto(esistente ? esistente->data.date() : iniziale, QStringLiteral("Data incasso"), parent)
    , m_esistente(std::move(esistente))
{
    setObjectName(QStringLiteral("incassoSheet"));
    if (m_esistente)
        m_fonte = m_esistente->fonte;

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 22);
    col->setSpacing(12);
    col->addWidget(
        new BvLabel(modifica() ? QStringLiteral("Modifica incasso") : QStringLiteral("Nuovo incasso"), {20, 700}));

    m_importo = new QLineEdit;
    m_importo->setObjectName(QStringLiteral("campoImporto"));
    m_importo->setPlaceholderText(QStringLiteral("Importo (€)"));
    m_importo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (m_esistente)
        m_importo->setText(ItalianFormat::numero(m_esistente->importo, 2));
    auto* euroPrefisso = new QLabel(QStringLiteral("€ "));
    auto* rigaImporto = new QHBoxLayout;
    rigaImporto->addWidget(euroPrefisso);
    rigaImporto->addWidget(m_importo, 1);
    col->addLayout(rigaImporto);

    m_descrizione = new QLineEdit;
    m_descrizione->setObjectName(QStringLiteral("campoDescrizione"));
    m_descrizione->setPlaceholderText(QStringLiteral("Descrizione (facoltativa)"));
    if (m_esistente && m_esistente->descrizione)
        m_descrizione->setText(*m_esistente->descrizione);
    col->addWidget(m_descrizione);

    QWidget* rigaData = creaRigaData();
    rigaData->setObjectName(QStringLiteral("rigaData"));
    dataMostrata()->setObjectName(QStringLiteral("testoData"));
    col->addWidget(rigaData);

    // Only a new entry can continue from a remembered date, so the hint is not built when editing
    // and the methods that use it test the pointer first.
    if (!modifica()) {
        m_suggerimento = new QWidget;
        auto* rs = new QHBoxLayout(m_suggerimento);
        rs->setContentsMargins(8, 0, 8, 0);
        auto* storia = new QLabel;
        storia->setPixmap(BvIcon("history").pixmap(16, BvColors::textMut()));
        rs->addWidget(storia);
        auto* testo = new BvLabel(QStringLiteral("Continuo dalla data che hai scelto prima. Toccala per cambiarla."),
                                  {12.5, 500, BvColors::textMut()});
        testo->setWordWrap(true);
        rs->addWidget(testo, 1);
        col->addWidget(m_suggerimento);
    }

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const QList<QPair<FonteIncasso, QString>> fonti = {{FonteIncasso::sdi, QStringLiteral("Fattura SdI")},
                                                       {FonteIncasso::contanti, QStringLiteral("Contanti")},
                                                       {FonteIncasso::pos, QStringLiteral("POS")},
                                                       {FonteIncasso::bonifico, QStringLiteral("Bonifico")}};
    for (const auto& [f, t] : fonti) {
        auto* c = new BvChip(BvIcon(), t);
        // A plain copy for the lambda to capture: it outlives the loop, and structured bindings
        // cannot be captured before C++20.
        const FonteIncasso fonte = f;
        c->setOnTap([this, fonte] { scegliFonte(fonte); });
        chips->addWidget(c, 1);
        m_chips.append({f, c});
    }
    col->addLayout(chips);

    m_conferma = BvButtons::filled(modifica() ? QStringLiteral("SALVA") : QStringLiteral("AGGIUNGI"));
    m_conferma->setObjectName(QStringLiteral("confermaIncasso"));
    m_conferma->setMinimumHeight(48);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_conferma, &QPushButton::clicked, this, [this] { salva(); });
    connect(m_importo, &QLineEdit::returnPressed, this, [this] { salva(); });
    col->addWidget(m_conferma);

    if (modifica()) {
        m_elimina = BvButtons::text(QStringLiteral("Elimina incasso"));
        m_elimina->setObjectName(QStringLiteral("eliminaIncasso"));
        m_elimina->setIcon(BvIcon("delete_outline").toQIcon(18, BvColors::red));
        m_elimina->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(BvColors::red.name()));
        connect(m_elimina, &QPushButton::clicked, this, [this] { chiediElimina(); });
        col->addWidget(m_elimina, 0, Qt::AlignHCenter);
    }

    // Has to follow the loop that fills m_chips, since it restyles the chips found there. Likewise
    // mostraData needs the hint to exist already.
    scegliFonte(m_fonte);
    mostraData();
    // Focus waits for the next turn of the event loop, after construction is over. With m_importo
    // as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_importo, [f = m_importo] { f->setFocus(); });
}

// Null when the source has no chip in the row.
BvChip* IncassoSheet::chip(FonteIncasso f) const
{
    for (const auto& [fonte, c] : m_chips)
        if (fonte == f)
            return c;
    return nullptr;
}

// Restyles every chip, so at most one looks chosen. A source without a chip highlights none, yet
// stays in m_fonte and is saved unless another is tapped.
void IncassoSheet::scegliFonte(FonteIncasso f)
{
    m_fonte = f;
    for (const auto& [fonte, c] : m_chips)
        c->setLook(lookChip(fonte == f));
}

QString IncassoSheet::testoData() const
{
    return dataMostrata()->text();
}

// Asks isHidden and not isVisible, so the answer holds even while the sheet itself is not on
// screen.
bool IncassoSheet::suggerimentoVisibile() const
{
    return m_suggerimento && !m_suggerimento->isHidden();
}

// Marks a date other than today: with today 10 March and 7 March chosen, the text turns pink and
// the hint of a new entry shows; back on 10 March it is white and the hint goes. The clock is
// turned to local time first, because around midnight the UTC day can differ.
void IncassoSheet::mostraData()
{
    FoglioImporto::mostraData();
    const bool oggi = data() == Platform::clock().now().toLocalTime().date();
    dataMostrata()->setColor(oggi ? BvColors::white : BvColors::pink);
    if (m_suggerimento)
        m_suggerimento->setVisible(!oggi);
}

QCoro::Task<> IncassoSheet::salva()
{
    // No usable amount ends the save here, before anything is sent or the sheet changes state.
    const std::optional<double> importo = importoDaSalvare(m_importo);
    if (!importo)
        co_return;
    QPointer<IncassoSheet> self(this);
    Incasso i;
    i.importo = *importo;
    i.fonte = m_fonte;
    // Only the day is kept: an edited entry loses any time of day it had.
    i.data = data().startOfDay();
    const QString d = m_descrizione->text().trimmed();
    // A blank text leaves the description unset, so clearing the field while editing removes it.
    if (!d.isEmpty())
        i.descrizione = d;
    const bool nuovo = !m_esistente;
    if (nuovo) {
        i.importatoSdi = false;
        i.origine = QStringLiteral("manuale");
    } else {
        // The update receives the whole entry, so what the form does not show is carried over from
        // the old one. A field added to Incasso needs a line here too, or an edit would reset it
        // to its default.
        i.id = m_esistente->id;
        i.numeroFattura = m_esistente->numeroFattura;
        i.importatoSdi = m_esistente->importatoSdi;
        i.origine = m_esistente->origine;
    }
    inizia(m_conferma);
    try {
        // The id given by the service goes into `i`, so the receiver of salvato gets a complete
        // entry.
        if (nuovo)
            i.id = co_await IncassiService::instance().add(i);
        else
            co_await IncassiService::instance().update(i.id, i);
    } catch (const std::exception& e) {
        fallito(self.data(), m_conferma, "salvataggio non riuscito:", e);
        co_return;
    }
    // If the sheet is gone the entry is still saved; only the signal is left out.
    if (!self)
        co_return;
    finisce(m_conferma);
    Q_EMIT salvato(i, nuovo);
}

QCoro::Task<> IncassoSheet::chiediElimina()
{
    // Nothing to delete on a new entry, and no deletion starts while another operation is running.
    if (!m_esistente || inCorso())
        co_return;
    QPointer<IncassoSheet> self(this);
    // Copied into the coroutine, so the removal needs no member of the sheet once the waits begin.
    const QString id = m_esistente->id;
    const bool conferma = co_await chiediEliminaIncasso(this, m_esistente->importo);
    // The sheet may have closed while the question was open; then nothing is deleted, even after a
    // yes.
    if (!conferma || !self)
        co_return;
    inizia(nullptr);
    try {
        co_await IncassiService::instance().remove(id);
    } catch (const std::exception& e) {
        fallito(self.data(), nullptr, "eliminazione non riuscita:", e);
        co_return;
    }
    if (self) {
        finisce(nullptr);
        Q_EMIT eliminato();
    }
}
