#include "services/estratto_conto_da_file.h"

#include "core/readers/estratto_conto_import_service.h"
#include "services/documento_letto.h"

namespace EstrattoContoDaFile {

QCoro::Task<std::optional<QList<MovimentoBancario>>> importaDaFile()
{
    const QStringList filtri{QStringLiteral("Estratto conto (*.csv *.txt *.tsv *.qif)")};
    const std::optional<QString> path = DocumentoLetto::scegliFile(QStringLiteral("Scegli l'estratto conto"), filtri);
    if (!path)
        co_return std::nullopt;
    co_return EstrattoContoImportService::instance().parseBytes(DocumentoLetto::leggiFile(*path));
}

} // namespace EstrattoContoDaFile
