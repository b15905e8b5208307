#include "config/impostazioni_documenti.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {

QMutex& impostazioniDocumentiMutex()
{
    static QMutex m;
    return m;
}

ImpostazioniDocumenti& impostazioniDocumentiCorrenti()
{
    static ImpostazioniDocumenti i = ImpostazioniDocumenti::defaults();
    return i;
}

} // namespace

ImpostazioniDocumenti ImpostazioniDocumenti::defaults()
{
    ImpostazioniDocumenti i;
    i.pivaProduttore = QStringLiteral("13427890961");
    i.reaProduttore = QStringLiteral("REA MI-2724418");
    i.pecProduttore = QStringLiteral("solvintera@legalmail.it");
    i.sitoProduttore = QStringLiteral("www.brivana.it");
    i.mittentePredefinito = QStringLiteral("Solvintera");
    i.emailAbilitati = {QStringLiteral("brivana-owner")};
    i.dominiPec = {QStringLiteral("legalmail.it"), QStringLiteral("pec.it"),         QStringLiteral("arubapec.it"),
                   QStringLiteral("postacert.it"), QStringLiteral("pec.aruba.it"),   QStringLiteral("sicurezzapostale.it"),
                   QStringLiteral("registerpec.it"), QStringLiteral("postecert.it")};
    return i;
}

ImpostazioniDocumenti ImpostazioniDocumenti::fromFile(const QString& iniPath)
{
    ImpostazioniDocumenti i = defaults();
    if (!QFileInfo(iniPath).isFile())
        return i;
    QSettings s(iniPath, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("documenti"));
    auto testo = [&](const char* chiave, QString& campo) {
        const QString v = s.value(QLatin1String(chiave)).toString().trimmed();
        if (!v.isEmpty())
            campo = v;
    };
    testo("pivaProduttore", i.pivaProduttore);
    testo("reaProduttore", i.reaProduttore);
    testo("pecProduttore", i.pecProduttore);
    testo("sitoProduttore", i.sitoProduttore);
    testo("mittentePredefinito", i.mittentePredefinito);
    // "a, b" as two entries, however the file spaced them.
    auto elenco = [&](const char* chiave, QStringList& campo, bool minuscolo) {
        if (!s.contains(QLatin1String(chiave)))
            return;
        campo.clear();
        for (const QString& v : s.value(QLatin1String(chiave)).toStringList())
            if (const QString t = v.trimmed(); !t.isEmpty())
                campo << (minuscolo ? t.toLower() : t);
    };
    elenco("emailAbilitati", i.emailAbilitati, false);
    elenco("dominiPec", i.dominiPec, true);
    return i;
}

const ImpostazioniDocumenti& ImpostazioniDocumenti::current()
{
    QMutexLocker lock(&impostazioniDocumentiMutex());
    return impostazioniDocumentiCorrenti();
}

void ImpostazioniDocumenti::setCurrent(const ImpostazioniDocumenti& i)
{
    QMutexLocker lock(&impostazioniDocumentiMutex());
    impostazioniDocumentiCorrenti() = i;
}
