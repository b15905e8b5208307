/*
 * Draws one sidebar entry by hand and handles its selected state. setSelezionata flips the state
 * and drives an animation whose steps store the marker height in m_marcatore and ask for a
 * repaint; paintEvent then reads both. The box from voce() is shared by the selected background,
 * the ink shape and the label width, so a change there moves them together.
 */
#include "screens/voce_sidebar.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_animazioni.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr qreal kBarra = 3;
constexpr qreal kGap = 6;
constexpr qreal kRaggio = 12;
constexpr qreal kIcona = 19;
constexpr int kAltezza = 40;
} // namespace

VoceSidebar::VoceSidebar(BvIcon icona, const QString& etichetta, BvAction onTap, QWidget* parent)
    : BvTappable(parent), m_icona(std::move(icona)), m_etichetta(etichetta), m_anim(new QVariantAnimation(this))
{
    setOnTap(std::move(onTap));
    setAccessibleName(etichetta);
    setInkRadius(kRaggio);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim->setDuration(160);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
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
    // Starting from the height reached so far lets a change in the middle of an animation turn
    // back without a jump.
    m_anim->setStartValue(m_marcatore);
    m_anim->setEndValue(selezionata ? kMarcatore : 0.0);
    // A hidden entry skips the animation and takes the final height at once, so the marker is
    // already right when it appears.
    if (isVisible()) {
        BvAnimazioni::avvia(m_anim);
    } else {
        m_marcatore = selezionata ? kMarcatore : 0.0;
    }
    // Box and text colours depend on m_selezionata alone, so they switch with this repaint and do
    // not wait for the animation.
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

QRectF VoceSidebar::voce() const
{
    // The left 9 pixels are kept for the bar and its gap: an entry 200 wide gets a box from 9 to
    // 200.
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
        // Centred on the entry, so the bar grows both ways from the middle: a marker of 20 in a
        // height of 40 starts at 10.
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
    // The ink goes over the selected background and under icon and text; painted earlier, the
    // gradient would cover it.
    paintInk(p);

    const QColor tinta = m_selezionata ? QColor(BvColors::pink) : bvAlpha(BvColors::white, 0.78);
    const QRectF icona(box.left() + 12, box.center().y() - kIcona / 2, kIcona, kIcona);
    m_icona.paint(p, icona, kIcona, tinta);

    // At a width of 200 the icon spans 21 to 40, the text starts at 52 and has 138 left after the
    // 10 kept on the right.
    const QRectF testo(icona.right() + 12, box.top(), box.right() - icona.right() - 12 - 10, box.height());
    const QFont f = fontEtichetta(testo.width());
    p.setFont(f);
    p.setPen(m_selezionata ? QColor(BvColors::pink) : QColor(BvColors::white));
    const QString shown = QFontMetricsF(f).elidedText(m_etichetta, Qt::ElideRight, testo.width());
    p.drawText(testo, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

QFont VoceSidebar::fontEtichetta(qreal larghezza) const
{
    // A long label steps down a little rather than lose its end. It is measured bold either
    // way, so it keeps its size when chosen.
    const int peso = m_selezionata ? 700 : 500;
    // Tries 13.5 down to 11 in half points and takes the first size that fits; 10.5 is used
    // unmeasured, and paintEvent then elides what is too long.
    for (qreal punti = 13.5; punti > 10.5; punti -= 0.5) {
        if (QFontMetricsF(bvFont(punti, 700)).horizontalAdvance(m_etichetta) <= larghezza)
            return bvFont(punti, peso);
    }
    return bvFont(10.5, peso);
}

bool VoceSidebar::etichettaIntera() const
{
    const QRectF box = voce();
    // The same width as the text rectangle in paintEvent, so a change to the margins there must be
    // made here too, or the answer no longer matches what is drawn.
    const qreal larghezza = box.right() - (box.left() + 12 + kIcona) - 12 - 10;
    return QFontMetricsF(fontEtichetta(larghezza)).horizontalAdvance(m_etichetta) <= larghezza;
}
