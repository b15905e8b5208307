#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

// What the client list and the price list do alike with their records.
namespace AzioniElenco {

// Asks `domanda` about `nome` with a red "Elimina"; on yes runs `elimina`, and
// a failure shows in a snack on `schermo` (the record stays). True once
// deleted with `schermo` still there.
QCoro::Task<bool> elimina(QWidget* schermo, QString domanda, QString nome, std::function<QCoro::Task<>()> elimina,
                          const char* area);

// What the snack says after `importa` (how many records of `plurale` came from
// Fatture in Cloud; none: `nessuno`), or why it failed.
QCoro::Task<QString> importaDaFic(QCoro::Task<int> importa, QString nessuno, QString plurale, const char* area);

} // namespace AzioniElenco
