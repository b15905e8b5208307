#include "services/incassi/estratto_conto_da_file.h"

#include "core/readers/estratto_conto_reader.h"
#include "services/comuni/documento_letto.h"

#include <QCoroSignal>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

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
    struct Esito
    {
        QList<MovimentoBancario> movimenti;
        std::exception_ptr errore;
    };
    auto esito = std::make_shared<Esito>();
    std::unique_ptr<QThread> lettore(QThread::create([esito, path] {
        try {
            esito->movimenti = leggiQui(path);
        } catch (...) {
            esito->errore = std::current_exception();
        }
    }));
    // The end is relayed through this thread's loop, which runs only once this
    // coroutine waits: a reading that ends at once is not missed.
    QTimer fine;
    fine.setSingleShot(true);
    fine.setInterval(0);
    QObject::connect(lettore.get(), &QThread::finished, &fine, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    lettore->start();
    co_await qCoro(&fine, &QTimer::timeout);
    lettore->wait();
    if (esito->errore)
        std::rethrow_exception(esito->errore);
    co_return std::move(esito->movimenti);
}

QCoro::Task<std::optional<QList<MovimentoBancario>>> importaDaFile()
{
    const std::optional<QString> path = scegliFile();
    if (!path)
        co_return std::nullopt;
    co_return co_await leggi(*path);
}

} // namespace EstrattoContoDaFile
