/*
 * Adds up a quarter's months one field at a time: each total hands _sum() a pointer to the MeseTri
 * member it wants, and no months give 0.
 */
#include "core/situazione/situazione_data.h"

double Trimestre::_sum(double MeseTri::*campo) const
{
    double s = 0;
    for (const MeseTri& m : mesi)
        s += m.*campo;
    return s;
}

double Trimestre::fatturato() const
{
    return _sum(&MeseTri::fatturato);
}

double Trimestre::costi() const
{
    return _sum(&MeseTri::costi);
}

double Trimestre::noteCredito() const
{
    return _sum(&MeseTri::noteCredito);
}

double Trimestre::ivaEmessa() const
{
    return _sum(&MeseTri::ivaEmessa);
}

double Trimestre::ivaRicevuta() const
{
    return _sum(&MeseTri::ivaRicevuta);
}
