#pragma once

#include "core/readers/movimento_bancario.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// The bank statement the user picks: the platform's open dialog for one csv,
// txt, tsv or qif file, read whole by the core reader (EstrattoContoImportService).
namespace EstrattoContoDaFile {

// The movements; nothing when the dialog is closed without a file, so a cancel
// is told from a file without movements. A file that cannot be read reaches the caller.
QCoro::Task<std::optional<QList<MovimentoBancario>>> importaDaFile();

} // namespace EstrattoContoDaFile
