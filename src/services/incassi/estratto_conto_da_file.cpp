#include "services/incassi/estratto_conto_da_file.h"

#include "core/readers/estratto_conto_reader.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/documento_letto.h"

#include <QCoroFuture>
#include <QFile>

EstrattoContoTroppoGrande::EstrattoContoTroppoGrande()
    : BrivanaError(QStringLiteral("Il file supera i %1 MB: non sembra un estratto conto. Esporta un periodo più breve "
                                  "dal sito della banca e riprova.")
                       .arg(EstrattoContoReader::kMaxBytes / (1024 * 1024)))
{}

namespace EstrattoContoDaFile {

namespace {

QList<MovimentoBancario> leggiQui(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BrivanaError(QStringLiteral("Non riesco ad aprire il file: ") + file.errorString());
    // One byte past the limit is enough to tell: a file growing meanwhile is refused all the same.
    const QByteArray bytes = file.read(EstrattoContoReader::kMaxBytes + 1);
    if (bytes.size() > EstrattoContoReader::kMaxBytes)
        throw EstrattoContoTroppoGrande();
    return EstrattoContoReader::instance().parseBytes(bytes);
}

} // namespace

std::optional<QString> scegliFile()
{
    const QStringList filtri{QStringLiteral("Estratto conto (*.csv *.txt *.tsv *.qif)")};
    return DocumentoLetto::scegliFile(QStringLiteral("Scegli l'estratto conto"), filtri);
}

QCoro::Task<QList<MovimentoBancario>> leggi(QString path)
{
    // Read on a pooled thread while the screen goes on; a failure there is thrown here.
    QFuture<QList<MovimentoBancario>> letti = CalcoloAltrove::avvia([path] { return leggiQui(path); });
    co_await letti;
    co_return letti.takeResult();
}

QCoro::Task<std::optional<QList<MovimentoBancario>>> importaDaFile()
{
    const std::optional<QString> path = scegliFile();
    if (!path)
        co_return std::nullopt;
    co_return co_await leggi(*path);
}

} // namespace EstrattoContoDaFile
