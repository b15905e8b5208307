#include "config/impostazioni_mappa.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {

QMutex& impostazioniMappaMutex()
{
    static QMutex m;
    return m;
}

ImpostazioniMappa& impostazioniMappaCorrenti()
{
    static ImpostazioniMappa i = ImpostazioniMappa::defaults();
    return i;
}

} // namespace

QString ImpostazioniMappa::indirizzoTile(int z, int x, int y) const
{
    static const char sottodomini[] = {'a', 'b', 'c', 'd'};
    QString host = tileHost;
    host.replace(QStringLiteral("{s}"), QString(QLatin1Char(sottodomini[unsigned(x + y) % 4])));
    while (host.endsWith(u'/'))
        host.chop(1);
    // The "{r}" suffix stays empty: no high-density tiles are asked.
    return host + QStringLiteral("/dark_all/%1/%2/%3.png").arg(z).arg(x).arg(y);
}

QByteArray ImpostazioniMappa::userAgent() const
{
    return QByteArrayLiteral("BrivanaMappaTile/1.0 (") + idApplicazione.toUtf8() + ')';
}

ImpostazioniMappa ImpostazioniMappa::defaults()
{
    ImpostazioniMappa i;
    i.tileHost = QStringLiteral("https://{s}.basemaps.cartocdn.com");
    i.idApplicazione = QStringLiteral("it.brivana.app");
    return i;
}

ImpostazioniMappa ImpostazioniMappa::fromFile(const QString& iniPath)
{
    ImpostazioniMappa i = defaults();
    if (!QFileInfo(iniPath).isFile())
        return i;
    QSettings s(iniPath, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("mappa"));
    if (s.contains(QStringLiteral("tileHost")))
        i.tileHost = s.value(QStringLiteral("tileHost")).toString().trimmed();
    const QString id = s.value(QStringLiteral("idApplicazione")).toString().trimmed();
    if (!id.isEmpty())
        i.idApplicazione = id;
    return i;
}

const ImpostazioniMappa& ImpostazioniMappa::current()
{
    QMutexLocker lock(&impostazioniMappaMutex());
    return impostazioniMappaCorrenti();
}

void ImpostazioniMappa::setCurrent(const ImpostazioniMappa& i)
{
    QMutexLocker lock(&impostazioniMappaMutex());
    impostazioniMappaCorrenti() = i;
}
