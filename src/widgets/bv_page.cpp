#include "widgets/bv_page.h"

#include "utils/foldable.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/guardia_modifiche.h"
#include "widgets/readable_width.h"
#include "widgets/schermo_pieno.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BvPage::BvPage(const QString& title, QWidget* child, bool largo, QWidget* parent)
    : GlassBackground(nullptr, parent), m_largo(largo)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget;
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(4);
    m_back = new BvIconButton("arrow_back", 24, BvColors::white, QStringLiteral("Indietro"),
                              [this] { GuardiaModifiche::indietro(this); });
    row->addWidget(m_back);
    m_title = new BvLabel(title, {20, 700});
    m_title->setElided(true);
    row->addWidget(m_title, 1);
    col->addWidget(bar);

    m_body = new ReadableWidth(child, kMaxWidth);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    col->addWidget(new SchermoPieno(m_body), 1);
    setChild(page);
}

QString BvPage::title() const
{
    return m_title->text();
}

void BvPage::fitWidth()
{
    m_body->setMaxWidth(m_largo && isTwoPane(this) ? kMaxWidthWide : kMaxWidth);
}

void BvPage::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    fitWidth();
}

void BvPage::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    fitWidth();
}

void openBvPage(QWidget* context, const QString& title, QWidget* child, bool largo)
{
    BvNavigator::push(context, new BvPage(title, child, largo));
}
