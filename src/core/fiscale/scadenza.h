#pragma once

#include <QDate>
#include <QString>
#include <optional>

enum class TipoScadenza { imposta, inpsFissa, inpsVariabile, iva };

// One tax deadline with its estimated amount; `data` is already a working day.
struct Scadenza
{
    QDate data;
    QString titolo;
    QString sottotitolo;
    std::optional<double> importo; // none: it cannot be estimated
    TipoScadenza tipo = TipoScadenza::imposta;
    std::optional<double> quotaImposta;
    std::optional<double> quotaInps;
    bool nienteDaVersare = false;
    bool annoPrecedente = false;

    qint64 giorniMancanti(const QDate& oggi) const { return oggi.daysTo(data); }
    bool passata(const QDate& oggi) const { return giorniMancanti(oggi) < 0; }

    friend bool operator==(const Scadenza&, const Scadenza&) = default;
};
