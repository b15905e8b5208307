#pragma once

#include "core/fiscale/quadro_scadenze.h"
#include "widgets/bv_label.h"

#include <QColor>
#include <QDate>
#include <QString>

class QWidget;

// Small pieces the cards of the deadlines screen share.
namespace ScadenzeUi {

QColor colore(ColoreScadenza c);
BvLabel* testo(const QString& t, qreal corpo = 13.5, int peso = 400, const QColor& colore = BvColors::white);
QString giornoMese(const QDate& d);      // "20 luglio"
QString giornoMeseBreve(const QDate& d); // "20 lug"
// A row: label (with an optional note under it) and an amount at the right.
QWidget* riga(const QString& etichetta, const QString& importo, const QString& nota = {}, bool forte = false,
              std::optional<QColor> colore = std::nullopt);
// A row with an icon, a text and an optional amount at the right.
QWidget* rigaIcona(const QString& icona, const QColor& coloreIcona, const QString& t, const QString& importo = {},
                   std::optional<QColor> coloreImporto = std::nullopt);

} // namespace ScadenzeUi
