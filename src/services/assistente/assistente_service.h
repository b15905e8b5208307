#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QCoroTask>

// One turn of the conversation sent back with every question.
struct TurnoStorico
{
    bool dallUtente = false;
    QString testo;
};

// The tax assistant: questions go to askFisco with the dashboard's figures and the conversation so far.
class AssistenteService
{
public:
    static inline const QString kSenzaRisposta = QStringLiteral("Non sono riuscito a rispondere, riprova.");

    static AssistenteService& instance();

    // The answer trimmed; failures of the call are thrown unchanged.
    QCoro::Task<QString> chiedi(ValueMap contesto, QString domanda, QList<TurnoStorico> storico);

private:
    AssistenteService() = default;
};
