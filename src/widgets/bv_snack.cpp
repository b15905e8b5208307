#include "widgets/bv_snack.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_shadow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace {
// Floating margins of the toolkit's snack bar.
constexpr int kSide = 15;
constexpr int kBottom = 10;

QCoro::Task<> expire(QPointer<BvSnack> snack, std::chrono::milliseconds after)
{
    co_await Platform::clock().sleep(after);
    if (snack)
        snack->dismiss();
}
} // namespace

BvSnack::BvSnack(QWidget* window, const QString& text, std::chrono::milliseconds duration)
    : QWidget(window), m_duration(duration)
{
    setObjectName(QStringLiteral("bvSnack"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_text = new BvLabel(text, {13.5, 400, BvColors::white, 1.35});
    m_text->setWordWrap(true);
    row->addWidget(m_text);
    BvShadow::cast(this, 14, {{bvAlpha(BvColors::black, 0.35), {0, 3}, 12, 0}});
    window->installEventFilter(this);
}

BvSnack* BvSnack::current(const QWidget* context)
{
    if (!context)
        return nullptr;
    const auto all = context->window()->findChildren<BvSnack*>(QString(), Qt::FindDirectChildrenOnly);
    for (BvSnack* s : all)
        if (!s->property("bvLeaving").toBool())
            return s;
    return nullptr;
}

void BvSnack::hideCurrent(QWidget* context)
{
    if (BvSnack* s = current(context))
        s->dismiss();
}

BvSnack* BvSnack::show(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    if (!context)
        return nullptr;
    hideCurrent(context);
    auto* snack = new BvSnack(context->window(), text, duration);
    snack->place();
    snack->QWidget::show();
    snack->raise();
    expire(snack, duration);
    return snack;
}

void BvSnack::dismiss()
{
    setProperty("bvLeaving", true);
    hide();
    deleteLater();
}

QString BvSnack::text() const
{
    return m_text->text();
}

void BvSnack::place()
{
    QWidget* w = parentWidget();
    const int width = std::max(0, w->width() - 2 * kSide);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry(kSide, w->height() - kBottom - h, width, h);
}

bool BvSnack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void BvSnack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(bvAlpha(BvColors::white, 0.16), 1));
    p.setBrush(BvColors::surfaceHigh);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
