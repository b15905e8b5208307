/*
 * Stacks a small label over a large value, and sets several such pairs in a row with hairlines
 * between them. The texts live in the child labels, so reading or changing a figure goes straight
 * to them. In a row the colour of each item is passed on, while size and alignment keep their
 * defaults.
 */
#include "widgets/bv_cifra.h"

#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

BvCifra::BvCifra(const QString& label, const QString& value, std::optional<QColor> color, bool large,
                 Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    m_label = new BvOcchiello(label);
    m_label->setElided(true);
    m_value = new BvLabel(value, {large ? 26.0 : 18.0, 800, color.value_or(BvColors::white), 1.1});
    m_value->setElided(true);
    // The cast gives both list entries one pointer type, which the braced list needs to be
    // deduced.
    for (BvLabel* l : {static_cast<BvLabel*>(m_label), m_value}) {
        l->setAlignment(alignment | Qt::AlignVCenter);
        col->addWidget(l);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void BvCifra::setValue(const QString& value)
{
    m_value->setText(value);
}

QString BvCifra::value() const
{
    return m_value->text();
}

QString BvCifra::label() const
{
    return m_label->text();
}

BvDivisore::BvDivisore(qreal height, qreal margin, QWidget* parent) : QWidget(parent), m_margin(margin)
{
    // The width is the 1 px line plus both margins: a margin of 14 gives 29.
    setFixedSize(int(std::lround(1 + 2 * margin)), int(std::lround(height)));
}

void BvDivisore::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(m_margin, 0, 1, height()), BvColors::glassBorder());
}

BvNumeri::BvNumeri(const QList<BvNumero>& items, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A hairline goes before each figure but the first, so three figures get two.
        if (i > 0)
            row->addWidget(new BvDivisore(30, 14), 0, Qt::AlignVCenter);
        auto* cifra = new BvCifra(items[i].label, items[i].value, items[i].color);
        // Equal shares whatever the texts: the figures cut rather than push.
        cifra->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
        // The Ignored policy disregards the size hint, so this floor is what keeps a figure from
        // shrinking to nothing.
        cifra->setMinimumWidth(24);
        row->addWidget(cifra, 1);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}
