#pragma once

#include "core/catalogs/ateco_search.h"
#include "core/models/periodicita_iva.h"
#include "core/models/tipo_soggetto.h"
#include "widgets/bv_scelta.h"

#include <functional>

#include <QColor>
#include <QString>

class BvLabel;
class QPushButton;
class QHBoxLayout;
class QLineEdit;
class TessereScelta;
class QVBoxLayout;
class QWidget;

// Pieces shared by the wizard, the profile and the billing-data screens.
namespace ProfiloUi {

// The six coefficient groups of the activity drop-down, in their order.
QList<BvSceltaVoce> vociAttivita();
// The caption above a field.
BvLabel* didascalia(const QString& text);
// A dim wrapped note.
BvLabel* nota(const QString& text, const QColor& color = {});
// While busy the button is disabled and shows a small spinner instead of its text.
void attesa(QPushButton* button, bool busy);
// A box tinted with `color`: an icon and a wrapped text.
QWidget* riquadro(const QString& icon, const QString& text, const QColor& color, BvLabel** label = nullptr);

// A caption and a field under it, added to `col`; gives the field's editor.
QLineEdit* campo(QVBoxLayout* col, const QString& caption, const QString& hint);
// Replaces the rows of the framed result list `lista` (a GlassCard) and shows it only when not empty.
void mostraVoci(QWidget* lista, const QList<AtecoVoce>& voci,
                const std::function<QString(const AtecoVoce&)>& sottotitolo,
                const std::function<void(const AtecoVoce&)>& scegli);
// The green line with a check for the chosen profession; its text goes in `label`.
QWidget* rigaImpostato(BvLabel** label);
// The row "CAP" (narrow, digits), "Comune" (the rest) and "Prov." (two letters), added to `col`.
void rigaSede(QVBoxLayout* col, QLineEdit** cap, QLineEdit** comune, QLineEdit** provincia);
// The regime tiles "Forfettario", "Ordinario", "Società" and the VAT-period tiles "Mensile", "Trimestrale".
TessereScelta* tessereRegime(std::function<void(TipoSoggetto)> onChanged);
int indiceRegime(TipoSoggetto tipo);
TessereScelta* tesserePeriodo(std::function<void(PeriodicitaIva)> onChanged);
// The company forms of the drop-down, "altro" last.
QList<BvSceltaVoce> vociForma();
// A card's heading row: a pink icon and the title.
QHBoxLayout* testata(const QString& icon, const QString& title);

} // namespace ProfiloUi
