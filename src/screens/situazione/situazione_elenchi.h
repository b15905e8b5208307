#pragma once

#include "core/situazione/situazione_data.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// One prepared table row: name, count or quantity, amount, share of the list's total.
struct RigaTab
{
    QString nome;
    QString valore;
    QString importo;
    double quota = 0;
};

// The tables and lists of "Prodotti", "Clienti / Fornitori" and "Crediti / Debiti".
namespace SituazioneElenchi {

QWidget* tabella(const QString& titolo, const QStringList& intestazioni, const QList<RigaTab>& righe);
// Each amount over the whole list's sum (1 when that sum is 0).
QList<double> quote(const QList<double>& importi);
// 3 for 3, 2.50 for 2.5.
QString quantita(double q);
// "12.5%": one decimal, a point as decimal mark.
QString percento(double quota);

QWidget* prodotti(const SituazioneData& d);
QWidget* clientiFornitori(const SituazioneData& d);
QWidget* creditiDebiti(const SituazioneData& d, const QDate& oggi);
// The first `massimo` rows with shares of the whole list.
QList<RigaTab> righeGeo(const QList<GeoRiga>& elenco, int massimo);

} // namespace SituazioneElenchi
