#pragma once

#include "core/value.h"

#include <QString>
#include <QCoroTask>

#include <optional>

// A document read together with its version (the store's updateTime), and a
// merge write that happens only if that version is still the stored one:
// the read-then-write of a counter without a lost update.
struct DocumentoVersionato
{
    std::optional<ValueMap> dati;    // none: the document does not exist
    std::optional<QString> versione; // the store's updateTime

    static QCoro::Task<DocumentoVersionato> leggi(QString path);
    // True when written; false when the document changed (or came into being) since `versione`.
    static QCoro::Task<bool> scriviSeInvariato(QString path, ValueMap data, std::optional<QString> versione);
};
