#pragma once

#include <QCoro/QCoroTask>

class QObject;
class QWidget;

// Screens with a form of their own answer modificheNonSalvate(); the shell and
// the window ask them before the form goes away.
namespace ModificheNonSalvate {

// True when the object has the method and it answers true.
bool presenti(const QObject* schermo);

// True when a visible widget of the window holds unsaved changes.
bool nellaFinestra(const QWidget* finestra);

// Asks whether to leave anyway; true only for "Esci senza salvare".
QCoro::Task<bool> confermaUscita(QWidget* contesto);

} // namespace ModificheNonSalvate
