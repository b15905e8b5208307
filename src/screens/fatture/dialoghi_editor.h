#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// The questions and messages of the editor's actions, over the window of `context`.
namespace DialoghiEditor {

// A message with one "OK"; nobody waits for it.
void messaggio(QWidget* context, const QString& titolo, const QString& testo);
// Two answers: true only for `si` (closing the dialog otherwise is a no).
QCoro::Task<bool> domanda(QWidget* context, QString titolo, QString testo, QString no, QString si,
                          bool siAvviso = false);
// "Controllo VIES": "Torna a correggere" or the confirm label, drawn as a warning.
QCoro::Task<bool> confermaVies(QWidget* context, QString testo, QString conferma);

} // namespace DialoghiEditor
