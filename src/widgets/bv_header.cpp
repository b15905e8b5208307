/*
 * Lays out the page's heading texts and its action widgets, and switches between two arrangements
 * by width. The constructor builds the parts and arranges them once; after that each resize passes
 * the new width to the same method. The actions sit in a scroller in both arrangements, so
 * switching changes only layout settings and moves no widget to another parent.
 */
#include "widgets/bv_header.h"

#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// The actions row when narrow: sideways scrolling, also with the mouse wheel.
class SidewaysScroll : public QScrollArea
{
public:
    SidewaysScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    // The zero width lets the scroller become narrower than its row, while the height stays enough
    // to show the actions whole.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        // A sideways delta wins; otherwise the vertical one is used, so an ordinary wheel moves
        // the row too.
        const int delta = e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y();
        // The scroll bar clamps the value to its range, so turning past either end is harmless.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
        // Accepting the event keeps a scroller around the header from moving at the same time.
        e->accept();
    }
};
} // namespace

BvHeader::BvHeader(const QString& kicker, const QString& title, const QString& subtitle, const QList<QWidget*>& actions,
                   QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(22, 20, 22, 10);
    m_layout->setSpacing(16);

    m_text = new QWidget;
    auto* col = new QVBoxLayout(m_text);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new BvOcchiello(kicker));
    m_title = new BvLabel(title, {28, 800, BvColors::white, 1.1});
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    auto* sub = new BvLabel(subtitle, {12.5, 400, BvColors::textDim()});
    sub->setWordWrap(true);
    col->addWidget(sub);
    m_layout->addWidget(m_text, 1, Qt::AlignBottom);

    if (!actions.isEmpty()) {
        m_actions = new QWidget;
        m_actions->setAutoFillBackground(false);
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (QWidget* a : actions)
            row->addWidget(a, 0, Qt::AlignBottom);
        m_scroll = new SidewaysScroll;
        m_scroll->setWidget(m_actions);
        // The scroller doesn't resize its widget, so the row is given its full preferred size
        // here.
        m_actions->adjustSize();
        m_layout->addWidget(m_scroll, 0, Qt::AlignBottom);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    arrange(width());
}

QString BvHeader::title() const
{
    return m_title->text();
}

void BvHeader::arrange(int width)
{
    const bool below = width < kStackBelow;
    // Without actions there is nothing to rearrange, but the flag still follows the width for
    // actionsBelow().
    if (!m_scroll) {
        m_below = below;
        return;
    }
    // Resizing within one arrangement stops here: 800 to 750 changes nothing, 720 to 719 goes on
    // to switch. The direction is checked along with the flag so that both have to agree.
    if (below == m_below && m_layout->direction() == (below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_below = below;
    m_layout->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(below ? 14 : 16);
    // Beside the actions the text lines up with them at the bottom; stacked, it fills its own
    // cell.
    m_layout->setAlignment(m_text, below ? Qt::Alignment() : Qt::AlignBottom);
    // Side by side the text takes the width left over by the actions; stacked, a stretch would act
    // on the height instead.
    m_layout->setStretchFactor(m_text, below ? 0 : 1);
    m_layout->setAlignment(m_scroll, below ? Qt::AlignLeft : Qt::AlignBottom);
    // Beside the text the actions keep their full width; below they may scroll.
    m_scroll->setMinimumWidth(below ? 0 : m_actions->sizeHint().width());
    m_scroll->setSizePolicy(below ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint differs between the two arrangements, so the parent's layout has to ask for it
    // again.
    updateGeometry();
}

void BvHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}
