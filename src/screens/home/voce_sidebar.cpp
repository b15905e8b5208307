/*
 * Draws one sidebar entry and works out how tall it must be for its label. A change of selection
 * animates the marker's height, and each animation step stores the new height and repaints.
 * Layout, tooltip and painting share righeEtichetta, so they agree on whether the label fits: up
 * to two lines are wrapped, a longer label is cut to one line with an ellipsis. The horizontal
 * insets are shared constants too, and the width given to the text must come out the same in all
 * three places.
 */
#include "screens/home/voce_sidebar.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_animazioni.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr qreal kBarra = 3;
constexpr qreal kGap = 6;
constexpr qreal kRaggio = 12;
constexpr qreal kIcona = 19;
constexpr int kAltezza = 40;
constexpr qreal kPunti = 13.5;
constexpr int kMassimoRighe = 2;
// Room around the label inside the entry: icon inset, icon, gap, right inset.
constexpr qreal kPrimaTesto = 12 + kIcona + 12;
constexpr qreal kDopoTesto = 10;
constexpr qreal kMargineVerticale = 6;
} // namespace

VoceSidebar::VoceSidebar(BvIcon icona, const QString& etichetta, BvAction onTap, QWidget* parent)
    : BvTappable(parent), m_icona(std::move(icona)), m_etichetta(etichetta), m_anim(new QVariantAnimation(this))
{
    setOnTap(std::move(onTap));
    setAccessibleName(etichetta);
    setInkRadius(kRaggio);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_anim->setDuration(160);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation is the source of m_marcatore while it runs; the paint code reads just the
    // stored height.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_marcatore = v.toReal();
        update();
    });
}

void VoceSidebar::setSelezionata(bool selezionata)
{
    if (m_selezionata == selezionata)
        return;
    m_selezionata = selezionata;
    m_anim->stop();
    // Starts from the height on screen, not from 0 or 22: an entry deselected while its bar is at
    // 9 shrinks from 9 without a jump.
    m_anim->setStartValue(m_marcatore);
    m_anim->setEndValue(selezionata ? kMarcatore : 0.0);
    if (isVisible()) {
        BvAnimazioni::avvia(m_anim);
    } else {
        // A hidden entry has nothing to animate, so the bar takes its final height at once and is
        // right when the entry appears.
        m_marcatore = selezionata ? kMarcatore : 0.0;
    }
    update();
}

QSize VoceSidebar::sizeHint() const
{
    return {200, kAltezza};
}

QSize VoceSidebar::minimumSizeHint() const
{
    return {60, kAltezza};
}

bool VoceSidebar::hasHeightForWidth() const
{
    return true;
}

int VoceSidebar::heightForWidth(int width) const
{
    // At width 240 this leaves 240 - 3 - 6 - 43 - 10 = 178 for the text, the same room paintEvent
    // gives it.
    const qreal larghezza = width - kBarra - kGap - kPrimaTesto - kDopoTesto;
    const int righe = std::min(kMassimoRighe, righeEtichetta(larghezza));
    // With a line spacing of 18, one line needs 18 + 12 = 30 and the entry keeps its 40; two lines
    // need 36 + 12 = 48 and it grows.
    const qreal alta = righe * QFontMetricsF(bvFont(kPunti, 700)).lineSpacing() + 2 * kMargineVerticale;
    return std::max(kAltezza, int(std::ceil(alta)));
}

// Lines the label takes at `larghezza`, measured bold so that choosing the entry moves nothing.
int VoceSidebar::righeEtichetta(qreal larghezza) const
{
    QTextLayout layout(m_etichetta, bvFont(kPunti, 700));
    QTextOption opt;
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    int righe = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is measured, as it decides where the line breaks.
        // The floor of 1 covers an entry narrower than its insets, where larghezza goes below
        // zero.
        line.setLineWidth(std::max<qreal>(1, larghezza));
        // A single word wider than the room spills past it: count it as one line more than allowed.
        if (line.naturalTextWidth() > larghezza + 0.5)
            righe = kMassimoRighe;
        // After a spilling word the count goes from 2 to 3, which callers read as "doesn't fit".
        ++righe;
    }
    layout.endLayout();
    return std::max(1, righe);
}

void VoceSidebar::resizeEvent(QResizeEvent* event)
{
    // The widget already has its new size here, so etichettaIntera below measures the current one.
    BvTappable::resizeEvent(event);
    // A label cut at this width is read whole in the tooltip.
    setToolTip(etichettaIntera() ? QString() : m_etichetta);
}

QRectF VoceSidebar::voce() const
{
    // The rounded box to the right of the marker: at width 240 it starts at 9 and is 231 wide.
    // Painting and the ink shape both use it, so the ink keeps to the drawn box.
    return QRectF(kBarra + kGap, 0, width() - kBarra - kGap, height());
}

QPainterPath VoceSidebar::inkShape() const
{
    QPainterPath path;
    path.addRoundedRect(voce(), kRaggio, kRaggio);
    return path;
}

void VoceSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_marcatore > 0.1) {
        p.setPen(Qt::NoPen);
        p.setBrush(BvColors::pink);
        // Centred vertically: a full bar of 22 in an entry of 40 starts at 9.
        p.drawRoundedRect(QRectF(0, (height() - m_marcatore) / 2, kBarra, m_marcatore), 1.5, 1.5);
    }
    const QRectF box = voce();
    if (m_selezionata) {
        QLinearGradient g(box.topLeft(), box.topRight());
        g.setColorAt(0, bvAlpha(BvColors::pink, 0.22));
        g.setColorAt(1, bvAlpha(BvColors::violet, 0.10));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, kRaggio, kRaggio);
    }
    // Painted over the selection gradient but under icon and label, which stay readable.
    paintInk(p);

    const QColor tinta = m_selezionata ? QColor(BvColors::pink) : bvAlpha(BvColors::white, 0.78);
    const QRectF icona(box.left() + 12, box.center().y() - kIcona / 2, kIcona, kIcona);
    m_icona.paint(p, icona, kIcona, tinta);

    const QRectF testo(icona.right() + 12, box.top(), box.right() - icona.right() - 12 - kDopoTesto, box.height());
    // The same size for every entry: a long label takes a second line, never a smaller font.
    const QFont f = bvFont(kPunti, m_selezionata ? 700 : 500);
    p.setFont(f);
    p.setPen(m_selezionata ? QColor(BvColors::pink) : QColor(BvColors::white));
    const QFontMetricsF fm(f);
    if (righeEtichetta(testo.width()) <= kMassimoRighe) {
        p.drawText(testo, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_etichetta);
    } else {
        const QString shown = fm.elidedText(m_etichetta, Qt::ElideRight, testo.width());
        p.drawText(testo, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
}

bool VoceSidebar::etichettaIntera() const
{
    const QRectF box = voce();
    const qreal larghezza = box.width() - kPrimaTesto - kDopoTesto;
    // Both tests are needed: a label of two lines may fit the width while a layout holds the entry
    // at 40 when it needs 48.
    return righeEtichetta(larghezza) <= kMassimoRighe && height() >= heightForWidth(width());
}
