/*
 * Draws a tappable card whose content is a row of child widgets and whose background is painted by
 * hand. The constructor lays out emblem, texts and arrow and hands the tap action to the tappable
 * base; paintEvent then draws the glass surface beneath those children, with the tap ink on top of
 * it.
 */
#include "screens/fatture/azione_card.h"

#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Emblema : public QWidget
{
public:
    explicit Emblema(BvIcon icona) : m_icona(std::move(icona))
    {
        setFixedSize(52, 52);
        // Lets a press on the emblem fall through to the card, which owns the tap; otherwise the
        // icon area would be a separate mouse target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, BvColors::pink);
        g.setColorAt(1, BvColors::violet);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        m_icona.paint(p, rect(), 26, BvColors::white);
    }

private:
    BvIcon m_icona;
};

} // namespace

AzioneCard::AzioneCard(BvIcon icona, const QString& titolo, const QString& sottotitolo, BvAction onTap, QWidget* parent)
    : BvTappable(parent), m_titolo(titolo)
{
    // Same radius as the glass drawn in paintEvent, so the ink follows the rounded corners.
    setInkRadius(GlassCard::kRadius);
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(18, 18, 18, 18);
    riga->setSpacing(16);
    riga->addWidget(new Emblema(std::move(icona)), 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* t = new BvLabel(titolo, {17, 800});
    t->setWordWrap(true);
    auto* s = new BvLabel(sottotitolo, {13, 400, BvColors::textDim(), 1.35});
    s->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(s);
    riga->addLayout(col, 1);
    auto* freccia = new BvIconView(BvIcon("arrow_forward"), 22, BvColors::pink);
    freccia->setAttribute(Qt::WA_TransparentForMouseEvents);
    riga->addWidget(freccia, 0, Qt::AlignVCenter);
    setOnTap(std::move(onTap));
    // The title is drawn by a child label, so the card needs its own name for screen readers.
    setAccessibleName(titolo);
}

void AzioneCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps a one-pixel outline inside the widget and sharp: a width
    // of 100 gives a box from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    bvPaintGlassCard(p, box, bvAlpha(BvColors::pink, 0.16), GlassCard::kRadius);
    paintInk(p);
}
