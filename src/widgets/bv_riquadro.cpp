/*
 * Shows an icon beside a wrapped text in a box painted from one colour. That colour lives in two
 * places, m_colore for the box and the icon view for the icon, and setColore() keeps them equal;
 * the text stays white.
 */
#include "widgets/bv_riquadro.h"

#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>

BvRiquadro::BvRiquadro(const QString& icona, const QString& testo, const QColor& colore, QWidget* parent)
    : QWidget(parent), m_colore(colore)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icona = new BvIconView(BvIcon(icona), 18, colore);
    m_icona->setObjectName(QStringLiteral("icona"));
    // Aligned to the top, the icon stays by the first line when the text wraps.
    row->addWidget(m_icona, 0, Qt::AlignTop);
    m_testo = new BvLabel(testo, {13, 500, BvColors::white, 1.35});
    m_testo->setWordWrap(true);
    row->addWidget(m_testo, 1);
}

void BvRiquadro::setTesto(const QString& testo)
{
    m_testo->setText(testo);
}

QString BvRiquadro::testo() const
{
    return m_testo->text();
}

// The box reads m_colore only in paintEvent(), so update() is needed to show the new tint.
void BvRiquadro::setColore(const QColor& colore)
{
    m_colore = colore;
    m_icona->setColor(colore);
    update();
}

void BvRiquadro::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(bvAlpha(m_colore, 0.45), 1));
    p.setBrush(bvAlpha(m_colore, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
