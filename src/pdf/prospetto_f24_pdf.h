#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One row of the F24 summary: a deadline with its estimate and what paid forms cover of it.
struct F24Riga
{
    QDateTime scadenza;
    QString descrizione;
    QString codiceTributo;
    double importo = 0;
    double pagato = 0;

    double daPagare() const;
    friend bool operator==(const F24Riga&, const F24Riga&) = default;
};

// The "prospetto" of the year's F24 payments, a draft for the accountant.
QByteArray impaginaProspettoF24(int anno, const QString& contribuente, const std::optional<QString>& piva,
                                const QList<F24Riga>& righe, const QDate& oggi);
