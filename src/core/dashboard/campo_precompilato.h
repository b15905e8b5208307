#pragma once

#include <QString>

// An amount field that starts from the gathered figure and follows new ones
// until the user types in it; from then on it keeps what was typed.
class CampoPrecompilato
{
public:
    explicit CampoPrecompilato(double iniziale);

    const QString& testo() const { return m_testo; }
    bool modificato() const { return m_modificato; }

    // The user's edit, emptying included.
    void scrivi(const QString& testo);
    // New gathered figures; true when the text was rewritten.
    bool nuovoValore(double valore);

    // The figure as a field starts with it: no decimals, thousands marked the Italian way (109.250), empty at 0 or
    // less.
    static QString testoPer(double valore);

private:
    QString m_testo;
    double m_ultimo;
    bool m_modificato = false;
};

// The band under the two fields: where the figures came from ("i tuoi dati" without a source).
QString testoPrecompilato(const QString& fonte);
