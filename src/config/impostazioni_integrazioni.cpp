#include "config/impostazioni_integrazioni.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {

QMutex& mutexIntegrazioni()
{
    static QMutex m;
    return m;
}

ImpostazioniIntegrazioni& integrazioniCorrenti()
{
    static ImpostazioniIntegrazioni i = ImpostazioniIntegrazioni::defaults();
    return i;
}

} // namespace

ImpostazioniIntegrazioni ImpostazioniIntegrazioni::defaults()
{
    ImpostazioniIntegrazioni i;
    i.ondaraAbilitati = {QStringLiteral("brivana-owner")};
    return i;
}

ImpostazioniIntegrazioni ImpostazioniIntegrazioni::fromFile(const QString& iniPath)
{
    ImpostazioniIntegrazioni i = defaults();
    if (!QFileInfo(iniPath).isFile())
        return i;
    QSettings s(iniPath, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("integrazioni"));
    if (s.contains(QStringLiteral("ondaraAbilitati"))) {
        i.ondaraAbilitati.clear();
        for (const QString& v : s.value(QStringLiteral("ondaraAbilitati")).toStringList())
            if (const QString t = v.trimmed(); !t.isEmpty())
                i.ondaraAbilitati << t;
    }
    return i;
}

const ImpostazioniIntegrazioni& ImpostazioniIntegrazioni::current()
{
    QMutexLocker lock(&mutexIntegrazioni());
    return integrazioniCorrenti();
}

void ImpostazioniIntegrazioni::setCurrent(const ImpostazioniIntegrazioni& i)
{
    QMutexLocker lock(&mutexIntegrazioni());
    integrazioniCorrenti() = i;
}
