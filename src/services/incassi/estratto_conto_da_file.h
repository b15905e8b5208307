#pragma once

#include "core/errors.h"
#include "core/readers/movimento_bancario.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// A statement file refused before it is read: its text is the whole message.
class EstrattoContoTroppoGrande : public BrivanaError
{
public:
    EstrattoContoTroppoGrande();
    QString typeName() const override { return QStringLiteral("EstrattoContoTroppoGrande"); }
    QString toString() const override { return message(); }
};

// The bank statement the user picks: the platform's open dialog for one csv,
// txt, tsv or qif file, read by the core reader (EstrattoContoReader)
// on a thread of its own, so a long file never holds the window.
namespace EstrattoContoDaFile {

// The dialog alone; nothing when it is closed without a file.
std::optional<QString> scegliFile();
// The movements of the file; a file too large or unreadable reaches the caller.
QCoro::Task<QList<MovimentoBancario>> leggi(QString path);
// The dialog, then the reading; nothing when the dialog is closed without a
// file, so a cancel is told from a file without movements.
QCoro::Task<std::optional<QList<MovimentoBancario>>> importaDaFile();

} // namespace EstrattoContoDaFile
