#include "screens/home/brivana_app.h"

#include "screens/accesso/desktop_rest_gate.h"
#include "screens/home/scorciatoie_finestra.h"
#include "theme/brivana_theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

BrivanaApp::BrivanaApp(const QString& cartellaTraduzioni, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brivanaApp"));
    preparaAspetto(cartellaTraduzioni);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_gate = new DesktopRestGate;
    col->addWidget(m_gate);
}

void BrivanaApp::preparaAspetto(const QString& cartellaTraduzioni)
{
    static bool fatto = false;
    if (fatto)
        return;
    fatto = true;
    // Theme and locale before any widget is made, so nothing is polished twice.
    BvTheme::installItalian(cartellaTraduzioni);
    BvTheme::install(*qApp, BvTheme::dark());
    qApp->installEventFilter(new RilascioFocus(qApp));
}

void BrivanaApp::showEvent(QShowEvent* event)
{
    window()->setWindowTitle(QStringLiteral("Brivana"));
    ScorciatoieFinestra::installa(window());
    QWidget::showEvent(event);
}

bool RilascioFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // A press reaches each widget on its way up; only the one under the pointer decides.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (w->childAt(at))
        return false;
    bool prende = false;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<QScrollBar*>(p))
            break; // dragging a scroll bar lets go of the field too
        if (p->focusPolicy() & Qt::ClickFocus) {
            prende = true;
            break;
        }
    }
    if (!prende)
        focus->clearFocus();
    return false;
}
