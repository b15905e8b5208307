#pragma once

#include "core/dashboard/figure_forfettario.h"
#include "core/models/profilo_fiscale.h"

#include <QWidget>

#include <optional>

class AssistenteEntryCard;
class CarteDashboard;
class FondoTasseCard;
class HeroSalvadanaio;
class PostoCarta;

// The flat-rate dashboard: the estimate on the revenue so far, the projection,
// the limit and the cards of the other areas. Its frame is built once; new
// figures refresh only the cards they change.
class ForfettarioDashboard : public QWidget
{
    Q_OBJECT
public:
    ForfettarioDashboard(CarteDashboard& carte, int anno, QWidget* parent = nullptr);

    void imposta(const ProfiloFiscale& profilo, double ricavi, bool completo);
    const FigureForfettario& figure() const { return m_figure; }

private:
    int m_anno;
    std::optional<ProfiloFiscale> m_profilo;
    double m_ricavi = 0;
    FigureForfettario m_figure;
    PostoCarta* m_pillola;
    HeroSalvadanaio* m_hero;
    PostoCarta* m_numeri;
    PostoCarta* m_soglia;
    PostoCarta* m_proiezione;
    PostoCarta* m_comeCiArrivo;
    AssistenteEntryCard* m_assistente;
    FondoTasseCard* m_fondo;
};
