#pragma once

// A local-backend seed with one account holding many clients, for the registry
// test and its bench.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace SemeClienti {

inline constexpr const char* kEmail = "molti.clienti@example.com";
inline constexpr const char* kPassword = "molti-clienti-1";

// Writes the seed into `cartella` and gives its path. Every eighth client is in Trieste.
inline QString scrivi(const QString& cartella, int quanti)
{
    QByteArray json = QByteArray("{\"accounts\":[{\"email\":\"") + kEmail + "\",\"password\":\"" + kPassword +
                      "\",\"displayName\":\"Molti\",\"localId\":\"molti-clienti-0001\"}],\"documents\":[";
    const char* comuni[] = {"Milano", "Roma", "Torino", "Napoli", "Bari", "Verona", "Padova", "Trieste"};
    for (int i = 0; i < quanti; ++i) {
        if (i)
            json += ',';
        const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
        json += "{\"path\":\"users/molti-clienti-0001/clienti_anagrafica/c" + n +
                "\",\"data\":{\"denominazione\":\"Cliente " + n + " S.r.l.\",\"piva\":\"" +
                QByteArray::number(10000000000LL + i) + "\",\"comune\":\"" + comuni[i % 8] +
                "\",\"provincia\":\"XX\",\"nazione\":\"IT\",\"codiceDestinatario\":\"0000000\"," +
                "\"fonte\":\"manuale\"}}";
    }
    json += "]}";
    const QString path = cartella + QStringLiteral("/molti.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
        return {};
    return path;
}

} // namespace SemeClienti
