/*
 * Shows a full page asking the user to update, with a single button that opens the download
 * address. The constructor builds everything from the offer, which the page keeps as its own copy
 * so that apri() can still use it at a later click. Keyboard handling completes the block: the
 * page takes focus and consumes the back keys itself.
 */
#include "screens/home/aggiornamento_obbligatorio.h"

#include "config/app_links.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The release notes in their rounded box.
class NoteBox : public QWidget
{
public:
    explicit NoteBox(const QString& note)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(16, 14, 16, 14);
        auto* label = new BvLabel(note, {13, 400, BvColors::textDim(), 1.45});
        label->setWordWrap(true);
        col->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::surfaceHigh, 0.55));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};
} // namespace

AggiornamentoObbligatorio::AggiornamentoObbligatorio(Aggiornamento offerta, QWidget* parent)
    : QWidget(parent), m_offerta(std::move(offerta))
{
    setObjectName(QStringLiteral("aggiornamentoObbligatorio"));
    // Lets the page hold the keyboard focus, by click or by Tab, so that keyPressEvent() is
    // reached even when no child has it.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(24, 0, 24, 0);
    col->setSpacing(0);
    col->addWidget(new BvIconView("system_update", 56, BvColors::pink), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto* titolo = new BvLabel(QStringLiteral("C'è una versione nuova"), {24, 900});
    titolo->setAlignment(Qt::AlignHCenter);
    titolo->setWordWrap(true);
    col->addWidget(titolo);
    col->addSpacing(12);
    // Reads the member, not the parameter: offerta was already moved from in the initialiser list.
    auto* testo = new BvLabel(QStringLiteral("Per continuare aggiorna Brivana alla versione ") + m_offerta.versione +
                                  QStringLiteral(". È un momento, e ti eviti di lavorare con una copia superata."),
                              {14.5, 400, BvColors::textDim(), 1.45});
    testo->setAlignment(Qt::AlignHCenter);
    testo->setWordWrap(true);
    col->addWidget(testo);
    const QString note = m_offerta.note.trimmed();
    // Notes made only of spaces count as empty. The 18 px gap is added together with the box, so
    // without notes the text and the button are just 24 px apart.
    if (!note.isEmpty()) {
        col->addSpacing(18);
        col->addWidget(new NoteBox(note));
    }
    col->addSpacing(24);
    m_aggiorna = BvButtons::filled(QStringLiteral("Aggiorna adesso"));
    m_aggiorna->setIcon(BvIcon("open_in_new").toQIcon(18, BvColors::white));
    connect(m_aggiorna, &QPushButton::clicked, this, &AggiornamentoObbligatorio::apri);
    col->addWidget(m_aggiorna);
    col->addSpacing(14);
    auto* piede = new BvLabel(QStringLiteral("Se hai appena aggiornato, chiudi e riapri l'app."),
                              {12, 400, BvColors::textMut()});
    piede->setAlignment(Qt::AlignHCenter);
    piede->setWordWrap(true);
    col->addWidget(piede);

    // Centred when there is room, scrolling when there is not.
    auto* pagina = new BvColonnaScorrevole(column, 440);
    pagina->setMargini(QMargins(0, 32, 0, 32));
    pagina->setCentrataInAltezza(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pagina);
}

void AggiornamentoObbligatorio::apri()
{
    // Worked out at each click, so it follows the download page configured at that moment.
    const QString indirizzo = AggiornamentiService::indirizzoSicuro(m_offerta, AppLinks::current().downloadPage);
    Platform::urlLauncher().open(QUrl(indirizzo));
}

void AggiornamentoObbligatorio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BvColors::bg);
}

void AggiornamentoObbligatorio::keyPressEvent(QKeyEvent* event)
{
    // No way back from here: the back keys are swallowed.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // An accepted key press does not travel on to the parent widgets. Left unaccepted, Escape
        // could climb to the window, where the filter set by ScorciatoieFinestra answers it by
        // going back a page.
        event->accept();
        return;
    }
    // The base class ignores keys it has no use for, so other keys still reach the parents.
    QWidget::keyPressEvent(event);
}
