#include "screens/home/scorciatoie_finestra.h"

#include "screens/comuni/modifiche_non_salvate.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_overlay.h"
#include "widgets/guardia_modifiche.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

// Closing the window (its button, the window manager, Ctrl+Q) with a form
// changed asks first; after "Esci senza salvare" the close goes through.
class GuardiaChiusura : public QObject
{
public:
    explicit GuardiaChiusura(QWidget* finestra) : QObject(finestra), m_finestra(finestra) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_finestra && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return escape();
        if (watched != m_finestra || event->type() != QEvent::Close || m_confermato)
            return false;
        if (!ModificheNonSalvate::nellaFinestra(m_finestra))
            return false;
        event->ignore();
        // A question already on screen (this one or another dialog) is answered first.
        if (BvOverlay::openOver(m_finestra).isEmpty())
            chiedi();
        return true;
    }

private:
    // An Escape nothing on the page took goes back one page, as the back arrow does.
    bool escape()
    {
        if (!BvOverlay::openOver(m_finestra).isEmpty())
            return false;
        const QList<QWidget*> pagine = BvNavigator::pages(m_finestra);
        if (pagine.isEmpty())
            return false;
        GuardiaModifiche::indietro(pagine.last());
        return true;
    }

    QCoro::Task<> chiedi()
    {
        QPointer<GuardiaChiusura> self(this);
        const bool esci = co_await ModificheNonSalvate::confermaUscita(m_finestra);
        if (!self || !esci)
            co_return;
        m_confermato = true;
        if (m_finestra->close())
            QCoreApplication::quit();
    }

    QWidget* m_finestra;
    bool m_confermato = false;
};

} // namespace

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
    finestra->installEventFilter(new GuardiaChiusura(finestra));
    auto* indietro = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), finestra);
    indietro->setObjectName(QStringLiteral("paginaIndietro"));
    QObject::connect(indietro, &QShortcut::activated, finestra, [finestra] {
        if (!BvOverlay::openOver(finestra).isEmpty())
            return;
        const QList<QWidget*> pagine = BvNavigator::pages(finestra);
        if (!pagine.isEmpty())
            GuardiaModifiche::indietro(pagine.last());
    });
}

} // namespace ScorciatoieFinestra
