#pragma once

#include "core/contabilita/registro_prima_nota.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>

struct CaricoPrimaNota
{
    QList<MovimentoPrimaNota> movimenti;
    std::optional<SaldiConti> salvata;
    SaldiConti proposta; // empty when the opening is saved
};

// The cash book of users/{uid}: the typed movements in prima_nota, every other
// row derived at each load from collections, invoices and F24 forms, and the
// opening balances in meta/prima_nota_saldi. Holds no state, caches nothing.
class PrimaNotaService
{
public:
    static PrimaNotaService& instance();

    // The year's register sorted by date; empty when signed out. A stored
    // movement that does not read is logged and left out.
    QCoro::Task<QList<MovimentoPrimaNota>> leggi(int anno);
    // None when signed out, without the document or without the year's map.
    QCoro::Task<std::optional<SaldiConti>> saldiApertura(int anno);
    // The closing of the year before.
    QCoro::Task<SaldiConti> aperturaProposta(int anno);
    // The year's register and its opening as the screen shows them: the saved
    // opening, or else the proposal; the lists of every year read once for both years.
    QCoro::Task<CaricoPrimaNota> caricaConApertura(int anno);
    // Replaces the year's map, the other years stay; nothing when signed out.
    QCoro::Task<> salvaSaldiApertura(int anno, SaldiConti saldi);

    static SaldiConti saldiPerConto(const QList<MovimentoPrimaNota>& m) { return RegistroPrimaNota::saldiPerConto(m); }
    static QList<RigaPrimaNota> conSaldo(const QList<MovimentoPrimaNota>& m, double saldoIniziale = 0)
    {
        return RegistroPrimaNota::conSaldo(m, saldoIniziale);
    }
    static QList<double> saldiProgressivi(const QList<MovimentoPrimaNota>& m, double saldoIniziale)
    {
        return RegistroPrimaNota::saldiProgressivi(m, saldoIniziale);
    }
    static TotaliPrimaNota totali(const QList<MovimentoPrimaNota>& m, double apertura)
    {
        return RegistroPrimaNota::totali(m, apertura);
    }
    static QString csv(const QList<RigaPrimaNota>& righe, const std::function<QString(const QString&)>& nomeConto)
    {
        return RegistroPrimaNota::csv(righe, nomeConto);
    }

    // Signed out these fail with the session error.
    QCoro::Task<QString> add(MovimentoPrimaNota movimento);
    QCoro::Task<> update(QString id, MovimentoPrimaNota movimento);
    QCoro::Task<> remove(QString id);

private:
    struct FontiAnno;
    struct FontiComuni;

    PrimaNotaService() = default;
    QCoro::Task<QList<MovimentoPrimaNota>> manuali(int anno);
    // What only the year's own collections give; each read starts at the call.
    QCoro::Task<FontiAnno> fontiAnno(int anno);
    // The lists of every year that each year's register draws from.
    QCoro::Task<FontiComuni> fontiComuni();
    static QList<MovimentoPrimaNota> componi(int anno, const FontiAnno& a, const FontiComuni& c);
};
