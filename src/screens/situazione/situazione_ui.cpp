/*
 * Supplies the pieces the tabs are built from: headings, the empty notice, legend entries, a card
 * for a single figure and a container that switches between one and two columns. The SituazioneUi
 * functions return a new widget without a parent, which the caller places in a layout. KpiCard
 * shows its texts as child labels but paints the background, accent and icon itself, so layout and
 * painting must agree on positions. DueColonne rearranges its children when its width crosses a
 * limit.
 */
#include "screens/situazione/situazione_ui.h"

#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

class QuadratinoSit : public QWidget
{
public:
    QuadratinoSit(const QColor& c, bool tondo) : m_colore(c), m_tondo(tondo) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colore);
        // On a 10 by 10 widget a radius of 5 gives a full circle, and 2.5 a square with soft
        // corners.
        p.drawRoundedRect(QRectF(rect()), m_tondo ? 5 : 2.5, m_tondo ? 5 : 2.5);
    }

private:
    QColor m_colore;
    bool m_tondo;
};

} // namespace

QWidget* SituazioneUi::titolo(const QString& testo)
{
    auto* l = new BvLabel(testo, {15, 700, BvColors::white});
    l->setObjectName(QStringLiteral("titoloSezione"));
    l->setWordWrap(true);
    return l;
}

QWidget* SituazioneUi::vuoto(const QString& titolo)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 40, 0, 40);
    auto* v = new BvVuoto("insights", titolo,
                          QStringLiteral("Emetti o importa qualche documento: queste analisi si costruiscono da sole "
                                         "sulle fatture dell'anno scelto."));
    v->setObjectName(QStringLiteral("vuotoSituazione"));
    col->addWidget(v);
    return w;
}

QWidget* SituazioneUi::legendDot(const QColor& colore, const QString& etichetta)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QuadratinoSit(colore, true));
    row->addWidget(new BvLabel(etichetta, {12, 500, BvColors::textDim()}));
    return w;
}

QWidget* SituazioneUi::legendRow(const QColor& colore, const QString& etichetta, const QString& importo)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addWidget(new QuadratinoSit(colore, false));
    // Stretch 1 on the name pushes the amount to the right edge, so amounts line up across stacked
    // rows.
    row->addWidget(new BvLabel(etichetta, {13, 500, BvColors::textDim()}), 1);
    auto* valore = new BvLabel(importo, {13.5, 700, BvColors::white});
    valore->setObjectName(QStringLiteral("importoLegenda"));
    row->addWidget(valore);
    return w;
}

// tinto decides only the colour of the figure; the top strip and the icon use the accent either
// way.
KpiCard::KpiCard(const QString& etichetta, const QString& valore, const QString& didascalia, BvIcon icona,
                 const QColor& accento, bool tinto, QWidget* parent)
    : QWidget(parent)
    , m_valore(valore)
    , m_accento(accento)
    , m_coloreValore(tinto ? accento : BvColors::white)
    , m_icona(std::move(icona))
{
    setObjectName(QStringLiteral("kpiCard"));
    setAccessibleName(etichetta);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 20, 18, 18);
    col->setSpacing(6);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    // An empty widget that holds the room for the circle drawn in paintEvent. Its size and the
    // margins of 18 and 20 above repeat the rectangle used there, so they must change together.
    auto* cerchio = new QWidget;
    cerchio->setFixedSize(38, 38);
    testa->addWidget(cerchio);
    testa->addWidget(new BvOcchiello(etichetta), 1);
    col->addLayout(testa);
    auto* v = new BvLabel(valore, {26, 700, m_coloreValore});
    v->setObjectName(QStringLiteral("valoreKpi"));
    v->setElided(true);
    col->addWidget(v);
    auto* d = new BvLabel(didascalia, {12, 500, BvColors::textMut()});
    d->setObjectName(QStringLiteral("didascaliaKpi"));
    d->setWordWrap(true);
    col->addWidget(d);
}

void KpiCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    bvPaintGlassCard(p, box, BvColors::glassFill(), GlassCard::kRadius);
    QPainterPath forma;
    forma.addRoundedRect(box, GlassCard::kRadius, GlassCard::kRadius);
    // The clip cuts the 3-pixel strip to the card's rounded corners; restore lifts it before the
    // icon is drawn.
    p.save();
    p.setClipPath(forma);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), 3), m_accento);
    p.restore();
    const QRectF cerchio(18, 20, 38, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(m_accento, 0.18));
    p.drawEllipse(cerchio);
    m_icona.paint(p, cerchio, 20, m_accento);
}

// m_figli keeps plain pointers, so a child must not be deleted on its own while this widget lives:
// disponi would touch it at the next change of columns.
DueColonne::DueColonne(const QList<QWidget*>& figli, int spazio, QWidget* parent)
    : QWidget(parent), m_figli(figli), m_griglia(new QGridLayout(this))
{
    m_griglia->setContentsMargins(0, 0, 0, 0);
    m_griglia->setSpacing(spazio);
    // The grid takes them as children; a plain setParent would leave them hidden.
    disponi(1);
}

void DueColonne::resizeEvent(QResizeEvent* event)
{
    // A width equal to the limit still gives one column. This runs at every resize, and disponi
    // returns at once unless the count changes.
    disponi(event->size().width() > SituazioneUi::kDueColonneOltre ? 2 : 1);
    QWidget::resizeEvent(event);
}

void DueColonne::disponi(int colonne)
{
    if (colonne == m_colonne)
        return;
    m_colonne = colonne;
    // This takes them out of the grid only: they remain children of this widget and are placed
    // again below.
    for (QWidget* f : m_figli)
        m_griglia->removeWidget(f);
    // Both stretches are set each time. Back in one column, the second must return to 0, or the
    // empty column would keep half the width.
    for (int c = 0; c < 2; ++c)
        m_griglia->setColumnStretch(c, c < colonne ? 1 : 0);
    // Filled row by row: with two columns index 3 lands in row 1, column 1, and with one column in
    // row 3. AlignTop keeps a shorter card at the top of its row.
    for (qsizetype i = 0; i < m_figli.size(); ++i)
        m_griglia->addWidget(m_figli.at(i), int(i / colonne), int(i % colonne), Qt::AlignTop);
    // The height needed depends on the number of columns, so the parent layout is told to ask for
    // the size again.
    updateGeometry();
}
