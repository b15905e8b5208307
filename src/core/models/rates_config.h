#pragma once

#include "core/models/cassa_professionale.h"
#include "core/value.h"

#include <QString>
#include <QStringList>
#include <optional>

// A map from text to T that keeps its keys in insertion order.
template <typename T> class OrderedTable
{
public:
    using Entry = std::pair<QString, T>;
    void insert(const QString& key, const T& value)
    {
        for (Entry& e : m_entries) {
            if (e.first == key) {
                e.second = value;
                return;
            }
        }
        m_entries.append({key, value});
    }
    const T* find(const QString& key) const
    {
        for (const Entry& e : m_entries) {
            if (e.first == key)
                return &e.second;
        }
        return nullptr;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    typename QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    typename QList<Entry>::const_iterator end() const { return m_entries.cend(); }
    QStringList keys() const
    {
        QStringList k;
        for (const Entry& e : m_entries)
            k << e.first;
        return k;
    }
    friend bool operator==(const OrderedTable&, const OrderedTable&) = default;

private:
    QList<Entry> m_entries;
};

// The figures of the tax estimates and the tax calendar, built in for 2026 and
// correctable through app_config/forfettario_rates.
struct RatesConfig
{
    int anno = 2026;
    double impostaStartup = 0.05;
    double impostaStd = 0.15;
    double limiteRicavi = 85000;
    double sogliaUscita = 100000;
    double sepPiena = 0.2607;
    double sepRidotta = 0.24;
    double minimale = 18808;
    double sogliaScaglione = 56224;
    double artFisso = 4521.36;
    double artA1 = 0.24;
    double artA2 = 0.25;
    double comFisso = 4611.64;
    double comA1 = 0.2448;
    double comA2 = 0.2548;
    double riduzioneArtCom = 0.65;
    double massimaleGestioneSeparata = 120607;
    // The first income-tax advance's share of the year's tax; the second takes the rest.
    // Half for taxpayers under ISA and in the flat-rate regime, 0.4 for the others.
    double quotaPrimoAcconto = 0.5;
    // Each of the two advances of the separate INPS scheme, as a share of the year's contributions.
    double quotaAccontoSeparata = 0.4;
    int saldoMese = 7;
    int saldoGiorno = 20;
    int acconto2Mese = 11;
    int acconto2Giorno = 30;
    int inpsR1Mese = 5;
    int inpsR1Giorno = 16;
    int inpsR2Mese = 8;
    int inpsR2Giorno = 20;
    int inpsR3Mese = 11;
    int inpsR3Giorno = 16;
    int inpsR4Mese = 2;
    int inpsR4Giorno = 16;
    OrderedTable<double> coefficienti = coefficientiPredefiniti();
    OrderedTable<CassaProfessionale> casseProfessionali = cassePredefinite();

    static const RatesConfig& builtIn();
    static OrderedTable<double> coefficientiPredefiniti();
    static OrderedTable<CassaProfessionale> cassePredefinite();

    // A remote document over the built-in values; throws RecordTypeError on a value of the wrong kind.
    static RatesConfig fromMap(const ValueMap& m);

    QStringList problemi() const;
    bool valido() const { return problemi().isEmpty(); }

    std::optional<CassaProfessionale> cassaProfessionale(const std::optional<QString>& chiave) const;
    std::optional<double> coefficientePer(const QString& chiave) const;

    friend bool operator==(const RatesConfig&, const RatesConfig&) = default;
};
