#include "widgets/bv_voce.h"

#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
class IconCircle : public QWidget
{
public:
    explicit IconCircle(BvIcon icon) : m_icon(std::move(icon))
    {
        setFixedSize(34, 34);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::pink, 0.14));
        p.drawEllipse(rect());
        m_icon.paint(p, rect(), 17, BvColors::pink);
    }

private:
    BvIcon m_icon;
};
} // namespace

BvVoce::BvVoce(BvIcon icon, const QString& title, const QString& subtitle, BvAction onTap, QWidget* trailing,
               QWidget* parent)
    : BvTappable(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 13, 0, 13);
    row->setSpacing(0);
    row->addWidget(new IconCircle(std::move(icon)), 0, Qt::AlignVCenter);
    row->addSpacing(13);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    m_title = new BvLabel(title, {14.5, 700});
    m_title->setElided(true);
    m_subtitle = new BvLabel(subtitle, {12, 400, BvColors::textMut(), 1.3});
    m_subtitle->setWordWrap(true);
    col->addWidget(m_title);
    if (!subtitle.isEmpty())
        col->addWidget(m_subtitle);
    else
        m_subtitle->hide();
    row->addLayout(col, 1);
    row->addSpacing(10);
    m_trailing = trailing ? trailing : new BvIconView(BvIcon("chevron_right"), 20, BvColors::textMut());
    row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    setOnTap(std::move(onTap));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QString BvVoce::title() const
{
    return m_title->text();
}

QString BvVoce::subtitle() const
{
    return m_subtitle->text();
}

void BvVoce::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

void BvVoce::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintInk(p);
}
