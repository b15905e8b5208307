// brivana-seed-demo: writes the demo seed (demo.json) and the demo's received
// invoices (inbox/<uid>/) from the hand-written config.json and the generated years.
//
//   brivana-seed-demo <seed folder>            writes demo.json and inbox/ there
//   brivana-seed-demo <seed folder> <out dir>  writes them into <out dir> instead

#include "core/json.h"
#include "core/models/rates_config.h"
#include "localbackend/seed/demo_account.h"
#include "localbackend/seed/seed_scrittura.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

QByteArray leggi(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(file, in.errorString()).toStdString());
    return in.readAll();
}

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
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: brivana-seed-demo <seed folder> [<out dir>]\n");
        return 2;
    }
    const QDir sorgente(args.at(1));
    const QDir uscita(args.size() == 3 ? args.at(2) : args.at(1));
    try {
        const ValueMap config = Json::parseObject(leggi(sorgente.filePath(QStringLiteral("config.json"))));
        SeedScrittura seed;
        for (const Value& a : config.value(u"accounts").toList()) {
            const ValueMap m = a.toMap();
            seed.account({m.value(u"email").toString(), m.value(u"password").toString(),
                          m.value(u"displayName").toString(), m.value(u"localId").toString()});
        }
        // The deadlines of the demo years follow the rates the demo's backend serves.
        RatesConfig rates = RatesConfig::builtIn();
        for (const Value& d : config.value(u"documents").toList()) {
            const QString percorso = d.toMap().value(u"path").toString();
            seed.documentoSemplice(percorso, d.toMap().value(u"data").toMap());
            if (percorso == u"app_config/forfettario_rates")
                rates = RatesConfig::fromMap(d.toMap().value(u"data").toMap());
        }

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
