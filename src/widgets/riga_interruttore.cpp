#include "widgets/riga_interruttore.h"

#include "theme/bv_colors.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kTrackW = 44;
constexpr qreal kTrackH = 24;
} // namespace

RigaInterruttore::RigaInterruttore(const QString& title, const QString& subtitle, bool on, BvAction onTap, BvIcon icon,
                                   QWidget* parent)
    : BvTappable(parent), m_on(on)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 10, 4, 10);
    row->setSpacing(12);
    if (!icon.isNull())
        row->addWidget(new BvIconView(std::move(icon), 22, BvColors::pink), 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    m_title = new BvLabel(title, {14, 600});
    m_title->setWordWrap(true);
    m_subtitle = new BvLabel(subtitle, {12, 400, BvColors::textMut(), 1.3});
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());
    col->addWidget(m_title);
    col->addWidget(m_subtitle);
    row->addLayout(col, 1);
    row->addSpacing(int(kTrackW));
    setOnTap(std::move(onTap));
    setInkRadius(12);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void RigaInterruttore::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void RigaInterruttore::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void RigaInterruttore::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString RigaInterruttore::title() const
{
    return m_title->text();
}

QString RigaInterruttore::subtitle() const
{
    return m_subtitle->text();
}

QRectF RigaInterruttore::trackRect() const
{
    return QRectF(width() - 4 - kTrackW, (height() - kTrackH) / 2.0, kTrackW, kTrackH);
}

void RigaInterruttore::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p);
    const QRectF track = trackRect();
    const qreal r = track.height() / 2;
    p.setPen(m_on ? Qt::NoPen : QPen(BvColors::glassBorder(), 1));
    p.setBrush(m_on ? BvColors::pink : bvAlpha(BvColors::white, 0.08));
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const qreal d = track.height() - 6;
    const qreal x = m_on ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? BvColors::white : BvColors::textDim());
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}
