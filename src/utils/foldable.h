#pragma once

#include <QMarginsF>
#include <QSizeF>

class QWidget;

// Tests of the window's shape on which the page layouts turn. Sizes are
// logical pixels; a context is any widget of the window.

// Shortest side at least 600 and wider than tall: room for two panes.
bool isTwoPane(const QWidget* context);
bool isTwoPane(const QSizeF& window);

// The closed dual-screen posture: shortest side under 600, taller than wide,
// and a right system inset over 8.
bool isDuoClosed(const QWidget* context);
bool isDuoClosed(const QSizeF& window, const QMarginsF& insets);

// The window's system insets (safe area). Desktop windows have none unless
// the host reports some with setWindowInsets.
QMarginsF windowInsets(const QWidget* context);
void setWindowInsets(QWidget* window, const QMarginsF& insets);
QSizeF windowSize(const QWidget* context);
