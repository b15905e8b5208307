/*
 * Stacks a kicker, a large value, an optional progress bar and a caption on a gradient card with a
 * pink shadow. Value and caption can change later through their labels, while the bar is created
 * only in the constructor. The background is painted by the card itself, beneath its child
 * widgets.
 */
#include "widgets/bv_hero.h"

#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_shadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Shared by the card's shape and its shadow, so that their corners match.
constexpr qreal kRadius = 22;
}

BvHero::BvHero(const QString& kicker, const QString& value, const QString& caption, std::optional<qreal> progress,
               QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 20, 22, 20);
    col->setSpacing(0);
    col->addWidget(new BvOcchiello(kicker, bvAlpha(BvColors::white, 0.80)));
    col->addSpacing(8);
    m_value = new BvLabel(value, {40, 900, BvColors::white, 1.0});
    // The value stays on one line and is cut when too wide, whereas the caption below wraps.
    m_value->setElided(true);
    col->addWidget(m_value);
    // This tests whether a progress was given, not its amount: 0 still gets a bar.
    if (progress) {
        col->addSpacing(14);
        m_bar = new BvBarraProgresso(6, 3, bvAlpha(BvColors::white, 0.28), BvColors::white);
        m_bar->setValue(*progress);
        col->addWidget(m_bar);
    }
    col->addSpacing(10);
    m_caption = new BvLabel(caption, {13, 400, bvAlpha(BvColors::white, 0.92), 1.35});
    m_caption->setWordWrap(true);
    col->addWidget(m_caption);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    BvShadow::cast(this, kRadius, {{bvAlpha(BvColors::pink, 0.30), {0, 12}, 28, 0}});
}

void BvHero::setValue(const QString& value)
{
    m_value->setText(value);
}

void BvHero::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

QString BvHero::value() const
{
    return m_value->text();
}

void BvHero::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    // The clip must be set before the circle is drawn, since the circle reaches past the top right
    // corner and would spill out of the rounded shape.
    p.setClipPath(shape);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, BvColors::violet);
    g.setColorAt(1, BvColors::pink);
    p.fillPath(shape, g);
    // The decorative circle: 150 across, 46 above the top and 34 past the right edge.
    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(BvColors::white, 0.10));
    // On a card 300 wide the circle spans 184 to 334, of which the part up to 300 shows.
    p.drawEllipse(QRectF(box.right() + 34 - 150, box.top() - 46, 150, 150));
}
