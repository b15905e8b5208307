#include "screens/profilo/campo_tocca.h"

#include "theme/bv_colors.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>

CampoTocca::CampoTocca(BvIcon icona, BvAction onTap, QWidget* parent) : BvTappable(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new BvIconView(std::move(icona), 20, BvColors::pink));
    m_testo = new BvLabel(QString(), {14, 500});
    row->addWidget(m_testo, 1);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CampoTocca::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(BvColors::glassBorder(), 1));
    p.setBrush(bvAlpha(BvColors::white, 0.06));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    paintInk(p);
}
