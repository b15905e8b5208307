#pragma once

#include "core/models/bilancio.h"
#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"
#include "core/models/prodotto_listino.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/rates_config.h"
#include "core/models/riga_fattura.h"
#include "localbackend/seed/demo_casuale.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class SeedScrittura;

// One received invoice file for the sandbox inbox.
struct FileInbox
{
    QString nome;
    QByteArray contenuto;
};

// One demo account's year, written with the application's own record writers:
// profile, billing data, clients, price list, issued invoices and credit
// notes with their due dates and partial payments, collections, counters,
// proformas and quotes, F24 forms, tax-fund savings, and the received
// invoices waiting in the inbox.
class AnnoDemo
{
public:
    // A year of the demo's own size; a larger one repeats its pattern of payments and
    // credit notes every so many invoices.
    static constexpr int kBlocco = 120;

    struct Quantita
    {
        int clienti = 40;
        int prodotti = 15;
        int emesse = 120;    // credit notes included
        double prezzi = 1.0; // the price list's prices scaled for this business
        int righe = 3;       // rows of an invoice: 1 up to this
        int quantita = 24;   // units of a cheap item: 1 up to this
        // The received invoices and the hand-typed cash-book movements: the demo's set this many times.
        int ripetizioni = 1;
    };

    AnnoDemo(QString uid, ProfiloFiscale profilo, quint64 seme, Quantita quante);

    // Yearly balance sheets to store with the year.
    void conBilanci(QList<Bilancio> bilanci) { m_bilanci = std::move(bilanci); }

    // The rates give the deadlines the year's F24 forms pay.
    void scrivi(SeedScrittura& seed, const RatesConfig& rates);
    QList<FileInbox> inbox();

    const QList<ClienteAnagrafica>& clientiAnno() const { return m_clienti; }

private:
    struct Emessa;

    QString path(const QString& resto) const { return QStringLiteral("users/") + m_uid + u'/' + resto; }
    QDateTime alle(const QDate& giorno, int ora = 10) const;
    void clienti();
    // A company name not in `usati` yet, which it joins; numbered once the combinations run short.
    QString nomeAzienda(QSet<QString>& usati);
    void prodotti();
    QList<RigaFattura> righeCasuali();
    RigaFattura riga(const ProdottoListino& p, double quantita) const;
    void emesse(SeedScrittura& seed);
    void scriviEmessa(SeedScrittura& seed, const Emessa& e);
    void documenti(SeedScrittura& seed);
    // Outside the flat-rate regime: the received invoices of the year in the register.
    void costi(SeedScrittura& seed);
    // The year's F24 forms, from the deadlines its own figures give, and the tax fund's savings.
    void fisco(SeedScrittura& seed, const RatesConfig& rates);
    // The cash book's own part: the year's opening balances and a few movements typed by hand.
    void primaNota(SeedScrittura& seed);
    ClienteFattura clienteUtente() const;

    QString m_uid;
    ProfiloFiscale m_profilo;
    DemoCasuale m_caso;
    Quantita m_quante;
    QList<ClienteAnagrafica> m_clienti;
    QList<ProdottoListino> m_prodotti;
    QList<Bilancio> m_bilanci;
    int m_incassi = 0;
    // What the deadlines are estimated from: the year's collections and register.
    QList<Incasso> m_incassiAnno;
    QList<FatturaDoc> m_registro;
    // The quote that becomes an invoice: its customer and rows.
    int m_clienteConvertito = 0;
    QList<RigaFattura> m_righeConvertite;
};
