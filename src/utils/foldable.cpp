#include "utils/foldable.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
constexpr qreal kShortestSide = 600;
constexpr qreal kRightInset = 8;
constexpr char kInsetsProperty[] = "bvWindowInsets";
} // namespace

bool isTwoPane(const QSizeF& w)
{
    return std::min(w.width(), w.height()) >= kShortestSide && w.width() > w.height();
}

bool isTwoPane(const QWidget* context)
{
    return context && isTwoPane(windowSize(context));
}

bool isDuoClosed(const QSizeF& w, const QMarginsF& insets)
{
    return std::min(w.width(), w.height()) < kShortestSide && w.height() > w.width() && insets.right() > kRightInset;
}

bool isDuoClosed(const QWidget* context)
{
    return context && isDuoClosed(windowSize(context), windowInsets(context));
}

QSizeF windowSize(const QWidget* context)
{
    return context ? QSizeF(context->window()->size()) : QSizeF();
}

QMarginsF windowInsets(const QWidget* context)
{
    if (!context)
        return {};
    return context->window()->property(kInsetsProperty).value<QMarginsF>();
}

void setWindowInsets(QWidget* window, const QMarginsF& insets)
{
    window->setProperty(kInsetsProperty, QVariant::fromValue(insets));
}
