// brivana-seed-demo: writes the demo seed (demo.json) and the demo's received
// invoices (inbox/<uid>/) from the hand-written config.json and the generated years.
//
//   brivana-seed-demo <seed folder>            writes demo.json and inbox/ there
//   brivana-seed-demo <seed folder> <out dir>  writes them into <out dir> instead
//   brivana-seed-demo --azienda <invoices> <out file>
//                                              writes a company year of that many issued
//                                              invoices, under its one account, as a seed file

#include "core/json.h"
#include "core/models/rates_config.h"
#include "localbackend/seed/anno_azienda.h"
#include "localbackend/seed/demo_account.h"
#include "localbackend/seed/seed_scrittura.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

void scriviFile(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()).toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == u"--azienda") {
        bool numero = false;
        const int fatture = args.at(2).toInt(&numero);
        if (!numero || fatture < AnnoAzienda::kMinimo) {
            std::fprintf(stderr, "[seed] --azienda needs a number of invoices of at least %d\n", AnnoAzienda::kMinimo);
            return 2;
        }
        QString errore;
        if (!AnnoAzienda::scrivi(fatture, args.at(3), &errore)) {
            std::fprintf(stderr, "[seed] %s\n", qPrintable(errore));
            return 1;
        }
        QTextStream(stdout) << "[seed] a company year of " << fatture << " invoices written to " << args.at(3) << '\n';
        return 0;
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: brivana-seed-demo <seed folder> [<out dir>]\n"
                             "       brivana-seed-demo --azienda <invoices> <out file>\n");
        return 2;
    }
    const QDir sorgente(args.at(1));
    const QDir uscita(args.size() == 3 ? args.at(2) : args.at(1));
    try {
        const ValueMap config = SeedScrittura::leggiConfig(sorgente.filePath(QStringLiteral("config.json")));
        SeedScrittura seed;
        for (const Value& a : config.value(u"accounts").toList()) {
            const ValueMap m = a.toMap();
            seed.account({m.value(u"email").toString(), m.value(u"password").toString(),
                          m.value(u"displayName").toString(), m.value(u"localId").toString()});
        }
        // The deadlines of the demo years follow the rates the demo's backend serves.
        const RatesConfig rates = seed.documentiConfig(config);

        for (DemoAccount& account : DemoAccount::tutti()) {
            seed.account(account.login);
            account.anno.scrivi(seed, rates);
            const QString cartella = uscita.filePath(QStringLiteral("inbox/") + account.login.localId);
            QDir(cartella).removeRecursively();
            const QList<FileInbox> files = account.anno.inbox();
            if (!files.isEmpty() && !QDir().mkpath(cartella))
                throw std::runtime_error(QStringLiteral("cannot create %1").arg(cartella).toStdString());
            for (const FileInbox& f : files)
                scriviFile(QDir(cartella).filePath(f.nome), f.contenuto);
        }
        scriviFile(uscita.filePath(QStringLiteral("demo.json")), seed.testo());
        QTextStream(stdout) << "[seed] " << seed.accounts().size() << " accounts, " << seed.documenti()
                            << " documents written to " << uscita.filePath(QStringLiteral("demo.json")) << '\n';
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[seed] %s\n", e.what());
        return 1;
    }
    return 0;
}
