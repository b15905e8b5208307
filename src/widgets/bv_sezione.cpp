#include "widgets/bv_sezione.h"

#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

BvSezione::BvSezione(const QString& title, QWidget* trailing, QWidget* child, QWidget* parent)
    : GlassCard(nullptr, QMargins(22, 18, 22, 18), BvColors::glassFill(), parent), m_content(child)
{
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_title = new BvLabel(title, {15, 800});
    m_title->setElided(true);
    head->addWidget(m_title, 1);
    if (trailing)
        head->addWidget(trailing, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(14);
    if (child)
        col->addWidget(child);
    setChild(body);
}

QString BvSezione::title() const
{
    return m_title->text();
}

BvGruppo::BvGruppo(const QString& title, const QList<QWidget*>& children, QWidget* parent) : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* kicker = new BvOcchiello(title);
    kicker->setContentsMargins(4, 0, 4, 0);
    col->addWidget(kicker);
    col->addSpacing(8);
    m_card = new GlassCard(nullptr, QMargins(16, 2, 16, 2));
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (i > 0)
            m_card->contentLayout()->addWidget(new BvLinea);
        m_card->contentLayout()->addWidget(children[i]);
    }
    col->addWidget(m_card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

BvLinea::BvLinea(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BvLinea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BvColors::glassBorder());
}
