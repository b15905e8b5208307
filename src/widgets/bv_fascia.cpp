/*
 * Paints a rounded band tinted with one colour and lays out an icon, a wrapping text and an
 * optional widget at the end. The same colour draws the icon at full strength, the outline at 0.35
 * and the fill at 0.10.
 */
#include "widgets/bv_fascia.h"

#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>

BvFascia::BvFascia(BvIcon icon, const QString& text, const QColor& color, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_color(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(0);
    row->addWidget(new BvIconView(std::move(icon), 17, color), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    m_text = new BvLabel(text, {12.5, 400, BvColors::white, 1.3});
    m_text->setWordWrap(true);
    // The text alone stretches, so it takes the width the icon and the trailing widget leave and
    // wraps within it.
    row->addWidget(m_text, 1);
    if (trailing) {
        row->addSpacing(10);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QString BvFascia::text() const
{
    return m_text->text();
}

void BvFascia::setText(const QString& text)
{
    m_text->setText(text);
}

void BvFascia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(bvAlpha(m_color, 0.35), 1));
    p.setBrush(bvAlpha(m_color, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
