#include "widgets/bv_vuoto.h"

#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The icon in its 68-px circle.
class Badge : public QWidget
{
public:
    explicit Badge(BvIcon icon, QWidget* parent = nullptr) : QWidget(parent), m_icon(std::move(icon))
    {
        setFixedSize(68, 68);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(BvColors::glassBorder(), 1));
        p.setBrush(bvAlpha(BvColors::white, 0.05));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        m_icon.paint(p, rect(), 30, BvColors::textMut());
    }

private:
    BvIcon m_icon;
};
} // namespace

BvVuoto::BvVuoto(BvIcon icon, const QString& title, const QString& text, QWidget* action, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(new Badge(std::move(icon)), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto* t = new BvLabel(title, {17, 700});
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(t);
    if (!text.isEmpty()) {
        col->addSpacing(8);
        auto* body = new BvLabel(text, {13, 400, BvColors::textDim(), 1.45});
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        body->setMaximumWidth(420);
        // Centred by stretches, not by alignment: an aligned item is given its height for
        // the whole column's width and then set narrower, which cuts its last lines.
        auto* riga = new QHBoxLayout;
        riga->addStretch(1);
        riga->addWidget(body);
        riga->addStretch(1);
        col->addLayout(riga);
    }
    if (action) {
        col->addSpacing(18);
        col->addWidget(action, 0, Qt::AlignHCenter);
    }
    outer->addLayout(col);
    outer->addStretch(1);
}
