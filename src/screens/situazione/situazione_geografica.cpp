/*
 * Builds the body of the geographic tab from an already computed SituazioneData. The body is one
 * column: a glass card holding the map, then two tables whose rows come from the same helper.
 * Nothing is kept between calls, so a change in the data means building the body again.
 */
#include "screens/situazione/situazione_geografica.h"

#include "core/situazione/coordinate_province.h"
#include "screens/situazione/mappa_province.h"
#include "screens/situazione/situazione_elenchi.h"
#include "screens/situazione/situazione_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/glass_card.h"

#include <QVBoxLayout>

namespace SituazioneGeografica {

namespace {
// Limit passed to righeGeo for the province table; the map is given the whole list.
constexpr int kMaxProvince = 25;
}

QWidget* mappaGeo(const SituazioneData& d)
{
    return new MappaProvince(bolleMappa(d.perProvincia));
}

QWidget* geografica(const SituazioneData& d)
{
    // The province list alone decides: when it is empty the placeholder replaces the map and both
    // tables, whatever perNazione holds.
    if (d.perProvincia.isEmpty())
        return SituazioneUi::vuoto(QStringLiteral("Nessuna fattura emessa."));
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto* corpo = new QWidget;
    auto* colMappa = new QVBoxLayout(corpo);
    colMappa->setContentsMargins(0, 0, 0, 0);
    colMappa->setSpacing(8);
    colMappa->addWidget(SituazioneUi::titolo(QStringLiteral("Mappa fatturato per provincia")));
    auto* didascalia = new BvLabel(QStringLiteral("Cartina interattiva (zoom e trascina): le bolle verdi indicano il "
                                                  "fatturato per provincia."),
                                   {12, 500, BvColors::textMut()});
    didascalia->setWordWrap(true);
    colMappa->addWidget(didascalia);
    colMappa->addSpacing(4);
    colMappa->addWidget(mappaGeo(d));
    col->addWidget(new GlassCard(corpo, QMargins(20, 18, 20, 20)));

    const QStringList testaNazioni{QStringLiteral("Nazione"), QStringLiteral("Documenti"), QStringLiteral("Fatturato"),
                                   QStringLiteral("% sul totale")};
    // The limit is the list's own size, so the countries, unlike the provinces, are handed over
    // without a fixed cap.
    col->addWidget(SituazioneElenchi::tabella(QStringLiteral("Per nazione"), testaNazioni,
                                              SituazioneElenchi::righeGeo(d.perNazione, int(d.perNazione.size()))));
    const QStringList testaProvince{QStringLiteral("Provincia"), QStringLiteral("Documenti"),
                                    QStringLiteral("Fatturato"), QStringLiteral("% sul totale")};
    col->addWidget(SituazioneElenchi::tabella(QStringLiteral("Per provincia"), testaProvince,
                                              SituazioneElenchi::righeGeo(d.perProvincia, kMaxProvince)));
    return w;
}

} // namespace SituazioneGeografica
