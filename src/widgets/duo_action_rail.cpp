#include "widgets/duo_action_rail.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "utils/foldable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr qreal kDisabledOpacity = 0.45;
constexpr int kBadgeRoom = 8;

void paintCircle(QPainter& p, const QRectF& box, const BvIcon& icon, bool primary)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (primary) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, BvColors::pink);
        g.setColorAt(1, BvColors::violet);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(box);
    } else {
        p.setPen(QPen(bvAlpha(BvColors::pink, 0.30), 1));
        p.setBrush(bvAlpha(BvColors::surfaceHigh, 0.92));
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    icon.paint(p, box, 28, BvColors::white);
}

// The count pill over the circle's top-right corner.
class RailBadge : public QWidget
{
public:
    RailBadge(QString text, bool faded) : m_text(std::move(text)), m_faded(faded)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(bvFont(11.5, 800));
        const QFontMetricsF fm(font());
        const int w = std::max(24, int(std::ceil(fm.horizontalAdvance(m_text) + 14)));
        const int h = int(std::ceil(11.5 * 1.1 + 6));
        setFixedSize(w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_faded)
            p.setOpacity(kDisabledOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(BvColors::pink);
        const qreal r = std::min<qreal>(12, height() / 2.0);
        p.drawRoundedRect(rect(), r, r);
        p.setPen(BvColors::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

public:
    const QString& text() const { return m_text; }

private:
    QString m_text;
    bool m_faded;
};

class Circle : public QWidget
{
public:
    Circle(BvIcon icon, bool primary) : m_icon(std::move(icon)), m_primary(primary)
    {
        setFixedSize(DuoRailButton::kSize, DuoRailButton::kSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintCircle(p, rect(), m_icon, m_primary);
    }

private:
    BvIcon m_icon;
    bool m_primary;
};

// A rail button reads as a button, disabled when it has no action, though it
// stays enabled as a widget so that its tooltip still shows.
class RailAccessible : public QAccessibleWidget
{
public:
    explicit RailAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !static_cast<DuoRailButton*>(widget())->hasAction();
        return s;
    }
};

QAccessibleInterface* railAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("DuoRailButton") && object->isWidgetType())
        return new RailAccessible(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

bool isDuoClosedView(const QWidget* context)
{
    // Widget sizes are already logical: physical size over device pixel ratio.
    return isDuoClosed(context);
}

QString DuoRailButton::badgeText(int count)
{
    return count >= 1000 ? QStringLiteral("999+") : QString::number(count);
}

DuoRailButton::DuoRailButton(const DuoRailAction& action, QWidget* parent)
    : BvTappable(parent), m_icon(action.icon), m_primary(action.primary)
{
    static const bool factory = [] {
        QAccessible::installFactory(railAccessible);
        return true;
    }();
    Q_UNUSED(factory);
    setFixedSize(kSize, kSize);
    setInkRadius(-1);
    setToolTip(action.label);
    setAccessibleName(action.label);
    setOnTap(action.onTap);
    if (action.badge)
        m_badge = new RailBadge(badgeText(*action.badge), !action.onTap);
}

DuoRailButton::~DuoRailButton()
{
    delete m_badge.data();
}

QString DuoRailButton::badgeText() const
{
    const auto* b = dynamic_cast<const RailBadge*>(m_badge.data());
    return b ? b->text() : QString();
}

bool DuoRailButton::event(QEvent* e)
{
    const bool r = BvTappable::event(e);
    switch (e->type()) {
    case QEvent::ParentChange:
        if (m_badge && parentWidget()) {
            m_badge->setParent(parentWidget());
            parentWidget()->installEventFilter(this);
            placeBadge();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        placeBadge();
        break;
    case QEvent::Hide:
        if (m_badge)
            m_badge->hide();
        break;
    default:
        break;
    }
    return r;
}

bool DuoRailButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        placeBadge();
    return BvTappable::eventFilter(watched, event);
}

void DuoRailButton::placeBadge()
{
    if (!m_badge || m_badge->parentWidget() != parentWidget() || !parentWidget())
        return;
    // Top edge 6 above the circle, right edge 8 beyond it.
    const QRect g = geometry();
    m_badge->move(g.right() + 1 + 8 - m_badge->width(), g.top() - 6);
    m_badge->setVisible(!isHidden());
    m_badge->raise();
}

void DuoRailButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!hasAction())
        p.setOpacity(kDisabledOpacity);
    paintCircle(p, rect(), m_icon, m_primary);
    paintInk(p);
}

DuoRailButton* duoRailButton(const DuoRailAction& action)
{
    return new DuoRailButton(action);
}

QWidget* duoRailCircle(const BvIcon& icon, bool primary)
{
    return new Circle(icon, primary);
}

qreal DuoActionRail::neededHeight(int count)
{
    return count <= 0 ? 0 : count * DuoRailButton::kSize + (count - 1) * kGap;
}

qreal DuoActionRail::availableHeight(const QWidget* context)
{
    return windowSize(context).height() * kHeightShare;
}

DuoActionRail::DuoActionRail(const QList<DuoRailAction>& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    build();
}

void DuoActionRail::build()
{
    bool badges = false;
    for (const DuoRailAction& a : m_actions)
        badges = badges || a.badge.has_value();
    m_column = new QWidget;
    auto* col = new QVBoxLayout(m_column);
    const int room = badges ? kBadgeRoom : 0;
    col->setContentsMargins(0, room, room, 0);
    col->setSpacing(kGap);
    for (qsizetype i = m_actions.size() - 1; i >= 0; --i) {
        DuoRailButton* b = duoRailButton(m_actions[i]);
        col->addWidget(b, 0, Qt::AlignRight);
        m_buttons.prepend(b);
    }
    m_column->adjustSize();

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_column);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    const QSize content = m_column->sizeHint();
    m_scroll->setFixedSize(content);
    setFixedSize(content);
}

bool DuoActionRail::scrolls() const
{
    return neededHeight(int(m_actions.size())) > availableHeight(this);
}

void DuoActionRail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QSize content = m_column->sizeHint();
    const int h = scrolls() ? int(std::floor(availableHeight(this))) : content.height();
    m_scroll->setFixedSize(content.width(), h);
    setFixedSize(content.width(), h);
    // Start from the bottom: the first action stays in view.
    m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

QPointF DuoRailFabLocation::getOffset(const QSizeF& page, const QSizeF& element, qreal bottomInset)
{
    return {page.width() - element.width() - 16, page.height() - element.height() - 16 - bottomInset};
}

void DuoRailFabLocation::place(QWidget* page, QWidget* element)
{
    struct Keeper : QObject
    {
        QWidget* page;
        QPointer<QWidget> element;
        Keeper(QWidget* p, QWidget* e) : QObject(p), page(p), element(e)
        {
            p->installEventFilter(this);
            e->installEventFilter(this);
        }
        void apply()
        {
            if (!element)
                return;
            const QPointF at = DuoRailFabLocation::getOffset(page->size(), element->size(),
                                                             windowInsets(page).bottom());
            element->move(at.toPoint());
            element->raise();
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest)
                apply();
            return false;
        }
    };
    element->setParent(page);
    auto* keeper = new Keeper(page, element);
    element->show();
    keeper->apply();
}
