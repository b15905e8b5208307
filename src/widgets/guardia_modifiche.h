#pragma once

#include <QCoroTask>

class QObject;
class QWidget;

// Editors and forms answer an invokable `bool modificheNonSalvate() const`:
// true while what is on screen differs from what was loaded or last saved.
// Every way out of them (the back arrow, Escape, the sidebar, closing the
// window) asks here before the content goes away.
namespace GuardiaModifiche {

// True when the object has the method and it answers true.
bool presenti(const QObject* schermo);

// True when `radice` or a widget shown under it holds unsaved changes.
bool sotto(const QWidget* radice);

// True when a visible widget of the window holds unsaved changes.
bool nellaFinestra(const QWidget* finestra);

// "Modifiche non salvate": true only for "Esci senza salvare"; "Annulla" or
// Escape keep the input.
QCoro::Task<bool> confermaUscita(QWidget* contesto);

// Goes back from the pushed page holding `paginaOFiglio`, after asking when
// that page holds unsaved changes. True when the page was closed.
QCoro::Task<bool> indietro(QWidget* paginaOFiglio);

} // namespace GuardiaModifiche
