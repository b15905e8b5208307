#pragma once

#include <QString>
#include <QCoroTask>
#include <optional>
#include <vector>

// A newer version offered by the product site's manifest.
struct Aggiornamento
{
    QString versione;
    QString note;
    QString url;
    bool importante = false;
    bool bloccoAttivo = true;
};

// The update check against versione.json on the product site. The
// application never downloads anything itself: offers open the browser.
class AggiornamentiService
{
public:
    static inline const QString kVersioneIncorporata = QStringLiteral("1.0.25");
    static inline const QString kChiaveIgnorata = QStringLiteral("aggiornamento_ignorato");

    // Reads the program's own version once at start.
    static QCoro::Task<> inizializza();
    static QString versioneCorrente();
    // An offer for a strictly newer version, or nothing; never fails.
    static QCoro::Task<std::optional<Aggiornamento>> disponibile();

    static int confronta(const QString& a, const QString& b);
    static std::vector<int> pezzi(const QString& v);

    static QCoro::Task<bool> giaIgnorata(QString versione);
    static QCoro::Task<> ignora(QString versione);

    // The offer a manifest makes against a current version, or nothing.
    static std::optional<Aggiornamento> daManifesto(const QByteArray& body, const QString& corrente,
                                                    const QString& paginaDownload);
    // Only https download addresses are opened; anything else falls back to the download page.
    static QString indirizzoSicuro(const Aggiornamento& offerta, const QString& paginaDownload);

    // For tests: forget the version read at start.
    static void reimposta();
};
