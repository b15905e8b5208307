#include "screens/scorciatoie_finestra.h"

#include "widgets/bv_navigator.h"
#include "widgets/bv_overlay.h"

#include <QCoreApplication>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace ScorciatoieFinestra {

void installa(QWidget* finestra)
{
    if (!finestra || finestra->findChild<QShortcut*>(QStringLiteral("esciApplicazione"), Qt::FindDirectChildrenOnly))
        return;
    // On the window itself: the pages and gates below it come and go, the window stays.
    auto* esci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), finestra);
    esci->setObjectName(QStringLiteral("esciApplicazione"));
    QObject::connect(esci, &QShortcut::activated, finestra, [w = QPointer<QWidget>(finestra)] {
        // A window that refuses to close (unsaved changes asked about) keeps the application open.
        if (w && w->close())
            QCoreApplication::quit();
    });
    auto* indietro = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), finestra);
    indietro->setObjectName(QStringLiteral("paginaIndietro"));
    QObject::connect(indietro, &QShortcut::activated, finestra, [finestra] {
        if (!BvOverlay::openOver(finestra).isEmpty())
            return;
        const QList<QWidget*> pagine = BvNavigator::pages(finestra);
        if (!pagine.isEmpty())
            BvNavigator::pop(pagine.last());
    });
}

} // namespace ScorciatoieFinestra
