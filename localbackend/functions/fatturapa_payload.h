#pragma once

#include "core/models/riga_fattura.h"
#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One party of the invoice (issuer or customer), texts trimmed as they came.
struct SoggettoFatturaPa
{
    QString denominazione;
    QString piva;
    QString codiceFiscale;
    QString regimeFiscale;
    QString indirizzo;
    QString cap;
    QString comune;
    QString provincia;
    QString nazione;
    QString codiceDestinatario;
    QString pec;

    bool estero() const { return nazione != u"IT"; }
};

struct RataFatturaPa
{
    QString scadenza;
    double importo = 0;
};

// One summary line of the document: a rate, or a nature at rate 0.
struct RiepilogoFatturaPa
{
    double aliquota = 0;
    QString natura;
    double imponibile = 0;
    double imposta = 0;
};

// The invoice payload as the sandbox reads it: the keys of the app's payload,
// with the app's defaults for absent ones (row natures trimmed and upper-cased).
// A value of the wrong kind is noted in `illeggibili` (an Italian sentence
// each) and read as absent, so every fault can be reported at once.
struct FatturaPa
{
    QString tipoDocumento;
    QString divisa;
    QString data;
    QString numero;
    QString note;
    bool conCedente = false;
    SoggettoFatturaPa cedente;
    SoggettoFatturaPa cessionario;
    QList<RigaFattura> righe;
    QString modalita;
    QString condizioni;
    QString iban;
    QString beneficiario;
    QList<RataFatturaPa> rate;
    bool senzaDatiPagamento = false;
    bool conFatturaCollegata = false;
    QString collegataNumero;
    QString collegataData;
    std::optional<bool> bollo;
    QStringList illeggibili;

    static FatturaPa da(const ValueMap& payload);

    // Grouped by rate, and by nature at rate 0, in order of first occurrence.
    QList<RiepilogoFatturaPa> riepiloghi() const;
    double totale() const;
    // The payload's own `bollo` when it has one, else due over 77.47 euro of operations outside VAT.
    bool bolloVirtuale() const;
    // A reversed invoice or a credit note carries no payment block.
    bool conDatiPagamento() const;
    QString condizioniPagamento() const;
};
