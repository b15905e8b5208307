/*
 * Composes the tile address and the User-Agent from settings that start built in and that the file
 * can override.
 */
#include "config/impostazioni_mappa.h"

#include "config/gruppo_impostazioni.h"

QString ImpostazioniMappa::indirizzoTile(int z, int x, int y) const
{
    static const char sottodomini[] = {'a', 'b', 'c', 'd'};
    QString host = tileHost;
    // The tile's position picks the letter, so the same tile keeps the same address: x 5 and y 2
    // give 7 % 4 = 3, "d". The unsigned cast keeps the index within 0 to 3 for a negative sum too.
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
    const GruppoImpostazioni g(iniPath, QStringLiteral("mappa"));
    // A blank host is how the file turns the map off.
    g.testoAnche("tileHost", i.tileHost);
    // Unlike the host, a blank id keeps the built-in one, so the file cannot empty the
    // User-Agent's brackets.
    g.testo("idApplicazione", i.idApplicazione);
    return i;
}
