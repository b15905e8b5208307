#include "widgets/bv_navigator.h"
#include "widgets/bv_animazioni.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace {
constexpr char kPageFlag[] = "bvPushedPage";

// Keeps a pushed page as large as its window and remembers what it hid.
class PageKeeper : public QObject
{
public:
    PageKeeper(QWidget* page, QList<QPointer<QWidget>> hidden)
        : QObject(page), m_page(page), m_hidden(std::move(hidden))
    {
        page->window()->installEventFilter(this);
    }
    ~PageKeeper() override { restore(); }
    // Shows again what the page covered.
    void restore()
    {
        for (const QPointer<QWidget>& w : std::exchange(m_hidden, {}))
            if (w)
                w->show();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_page->parentWidget())
            m_page->setGeometry(m_page->parentWidget()->rect());
        return false;
    }

private:
    QWidget* m_page;
    QList<QPointer<QWidget>> m_hidden;
};

bool isOverlay(const QWidget* w)
{
    return w->inherits("BvOverlay") || w->inherits("BvSnack");
}
} // namespace

namespace BvNavigator {

void push(QWidget* context, QWidget* page)
{
    QWidget* window = context->window();
    QList<QPointer<QWidget>> hidden;
    for (QObject* c : window->children()) {
        auto* w = qobject_cast<QWidget*>(c);
        if (w && !w->isWindow() && w->isVisible() && !isOverlay(w))
            hidden << w;
    }
    page->setParent(window);
    page->setProperty(kPageFlag, true);
    page->setGeometry(window->rect());
    new PageKeeper(page, hidden);
    // A short fade in, as pages of the toolkit arrive; the effect leaves at the end.
    auto* fade = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(fade);
    auto* anim = new QPropertyAnimation(fade, "opacity", page);
    anim->setDuration(200);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(anim, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    page->show();
    page->raise();
    for (const QPointer<QWidget>& w : hidden)
        w->hide();
    page->setFocus(Qt::OtherFocusReason);
    BvAnimazioni::avvia(anim, QAbstractAnimation::DeleteWhenStopped);
}

void pop(QWidget* pageOrChild)
{
    for (QWidget* w = pageOrChild; w; w = w->parentWidget()) {
        if (w->property(kPageFlag).toBool()) {
            w->hide();
            for (QObject* c : w->children())
                if (auto* keeper = dynamic_cast<PageKeeper*>(c))
                    keeper->restore();
            w->deleteLater(); // its keeper shows again what it covered
            return;
        }
    }
}

QList<QWidget*> pages(const QWidget* context)
{
    QList<QWidget*> out;
    for (QObject* c : context->window()->children())
        if (auto* w = qobject_cast<QWidget*>(c); w && w->property(kPageFlag).toBool() && !w->isHidden())
            out << w;
    return out;
}

} // namespace BvNavigator
