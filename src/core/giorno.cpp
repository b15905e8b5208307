/*
 * Finds an instant's local day, using the offset in force at that instant.
 */
#include "core/giorno.h"

#include "core/fuso_orario.h"

Giorno Giorno::locale(qint64 msDaEpoca)
{
    return daIstante(msDaEpoca, FusoOrario::offsetLocale(msDaEpoca));
}
