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
// row derived at each load from collections, invoices and F24 forms (or made
// ahead for the next one), and the opening balances in meta/prima_nota_saldi.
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
    // The current year's rows, made ahead on a pooled thread once the reads on their way are
    // in and held till the next load of the year takes them: made from the sources it would
    // read (nothing changed meanwhile), it finds them made or waits for them; else they are
    // let go and it makes its own. Nothing without a session; a failure is logged and left
    // to the load.
    QCoro::Task<> anticipa();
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
    struct Fonti;

    PrimaNotaService() = default;
    QCoro::Task<QList<MovimentoPrimaNota>> manuali(int anno);
    // What only the year's own collections give; each read starts at the call.
    QCoro::Task<FontiAnno> fontiAnno(int anno);
    // The lists of every year that each year's register draws from.
    QCoro::Task<FontiComuni> fontiComuni();
    // Both, started together; the first failure is rethrown once both are in.
    QCoro::Task<Fonti> fonti(int anno);
    static QList<MovimentoPrimaNota> componi(int anno, const FontiAnno& a, const FontiComuni& c);
    // The year's rows: those made ahead when they still hold, else made here.
    QCoro::Task<QList<MovimentoPrimaNota>> registro(int anno);
};
