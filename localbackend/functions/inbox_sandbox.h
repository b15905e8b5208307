#pragma once

#include "core/value.h"

#include <QList>
#include <QString>

class Database;

// One received invoice waiting in the sandbox inbox: its file and the payload read from it.
struct VoceInbox
{
    QString nomeFile;
    ValueMap payload;
};

// The sandbox's inbox of received invoices: the folder inbox/ of the data folder.
QString cartellaInbox(Database& db);

// The invoices in the inbox. Reading FatturaPA files is the reader's job: until
// it is here, the inbox lists nothing.
QList<VoceInbox> vociInbox(const QString& cartella);
