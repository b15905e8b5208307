#pragma once

#include "core/dashboard/figure_forfettario.h"
#include "core/dashboard/figure_hero.h"
#include "core/models/f24_pagamento.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/versamento.h"

#include <QList>
#include <QWidget>

#include <optional>

class AssistenteEntryCard;
class BvHero;
class CarteDashboard;
class FondoTasseCard;
class PostoCarta;
class QVBoxLayout;

// What is still to be set aside this year, after savings and paid F24 forms;
// publishes the fund's summary at each rebuild once its figures are whole.
class HeroSalvadanaio : public QWidget
{
    Q_OBJECT
public:
    // The year's savings and forms come from the tax fund card, which loads them
    // already; shows nothing until `imposta`.
    explicit HeroSalvadanaio(FondoTasseCard* fondo, QWidget* parent = nullptr);
    ~HeroSalvadanaio() override;

    // `completo`: the page's own lists are all in, so the figures are worth publishing.
    void imposta(double dovuto, QList<Scadenza> scadenze, double ricaviAttesiResidui, double quota, bool completo);
    // The same figures, now whole (or no longer).
    void setCompleto(bool completo);

    const FigureHero& figure() const { return m_figure; }
    BvHero* hero() const { return m_hero; }

private:
    void ricostruisci();

    bool m_impostato = false;
    bool m_completo = false;
    double m_dovuto = 0;
    QList<Scadenza> m_scadenze;
    double m_ricaviAttesi = 0;
    double m_quota = 0;
    QList<F24Pagamento> m_f24;
    QList<Versamento> m_versamenti;
    bool m_f24Arrivati = false;
    bool m_versamentiArrivati = false;
    FigureHero m_figure;
    QVBoxLayout* m_layout;
    BvHero* m_hero = nullptr;
    QString m_occhiello;
};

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
