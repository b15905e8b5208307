#pragma once

#include <QList>

class QWidget;

// The navigation stack of a window: pages pushed over the whole window, the
// newest on top. What lies under a page is hidden (it keeps its state) and
// comes back when the page is popped.
namespace BvNavigator {

void push(QWidget* context, QWidget* page);
// Closes `page` (or the page that holds it) and shows what was under it.
void pop(QWidget* pageOrChild);
// The pages pushed over the window of `context`, oldest first.
QList<QWidget*> pages(const QWidget* context);

} // namespace BvNavigator
