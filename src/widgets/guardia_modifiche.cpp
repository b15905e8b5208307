/*
 * Stands between unsaved input and the ways of leaving it. Screens are asked through Qt's
 * meta-object by method name, so they need no common base class, and a search over a widget tree
 * finds a shown one that reports changes. Going back joins this with the dialog: find the page,
 * check it, ask if needed, and pop only on consent.
 */
#include "widgets/guardia_modifiche.h"

#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// Walks up from `w`, itself included, to the nearest widget the navigator lists as a page; null
// when there is none.
QWidget* paginaDi(QWidget* w)
{
    const QList<QWidget*> pagine = BvNavigator::pages(w);
    for (QWidget* p = w; p; p = p->parentWidget())
        if (pagine.contains(p))
            return p;
    return nullptr;
}

// One question at a time per window, whichever way out asked it.
bool staChiedendo(const QWidget* contesto)
{
    for (BvOverlay* o : BvOverlay::openOver(contesto))
        if (o->property("bvGuardiaModifiche").toBool())
            return true;
    return false;
}

} // namespace

namespace GuardiaModifiche {

bool presenti(const QObject* schermo)
{
    // The method must be known to the meta-object (invokable or a slot) under this exact
    // signature; otherwise the object counts as unchanged.
    if (!schermo || schermo->metaObject()->indexOfMethod("modificheNonSalvate()") < 0)
        return false;
    bool modificato = false;
    QMetaObject::invokeMethod(const_cast<QObject*>(schermo), "modificheNonSalvate", Q_RETURN_ARG(bool, modificato));
    return modificato;
}

bool sotto(const QWidget* radice)
{
    if (!radice)
        return false;
    if (presenti(radice))
        return true;
    // Hidden ones (a page under another, a closed sheet) are asked when they come back.
    for (const QWidget* w : radice->findChildren<QWidget*>())
        if (w->isVisibleTo(radice) && presenti(w))
            return true;
    return false;
}

bool nellaFinestra(const QWidget* finestra)
{
    return finestra && sotto(finestra->window());
}

QCoro::Task<bool> confermaUscita(QWidget* contesto)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Modifiche non salvate"),
                           QStringLiteral(
                               "Hai cambiato dei dati senza salvarli. Se esci adesso, le modifiche vanno perse."));
    d->setObjectName(QStringLiteral("modificheNonSalvate"));
    // The mark staChiedendo looks for to prevent a second question.
    d->setProperty("bvGuardiaModifiche", true);
    QPushButton* resta = d->addAction(QStringLiteral("Annulla"), 0);
    d->addAction(QStringLiteral("Esci senza salvare"), 1);
    // Enter keeps the input: losing it takes a deliberate choice.
    d->setDefaultButton(resta);
    const int r = co_await d->exec();
    co_return r == 1;
}

QCoro::Task<bool> indietro(QWidget* paginaOFiglio)
{
    // Guarded because the page may be destroyed while the question is open; it is tested again
    // after the await.
    QPointer<QWidget> pagina = paginaDi(paginaOFiglio);
    if (!pagina)
        co_return false;
    if (sotto(pagina)) {
        if (staChiedendo(pagina))
            co_return false;
        const bool esci = co_await confermaUscita(pagina);
        if (!esci || !pagina)
            co_return false;
    }
    BvNavigator::pop(pagina);
    co_return true;
}

} // namespace GuardiaModifiche
