#pragma once

#include "core/dashboard/figure_forfettario.h"
#include "core/dashboard/figure_hero.h"
#include "core/models/f24_pagamento.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/versamento.h"

#include <QList>
#include <QWidget>

#include <memory>

template <typename T>
class LiveStream;
class BvHero;
class QVBoxLayout;

// What is still to be set aside this year, after savings and paid F24 forms;
// publishes the fund's summary at each rebuild.
class HeroSalvadanaio : public QWidget
{
    Q_OBJECT
public:
    HeroSalvadanaio(double dovuto, QList<Scadenza> scadenze, double ricaviAttesiResidui, double quota,
                    QWidget* parent = nullptr);
    ~HeroSalvadanaio() override;

    const FigureHero& figure() const { return m_figure; }
    BvHero* hero() const { return m_hero; }

private:
    void ricostruisci();

    double m_dovuto;
    QList<Scadenza> m_scadenze;
    double m_ricaviAttesi;
    double m_quota;
    QList<F24Pagamento> m_f24;
    QList<Versamento> m_versamenti;
    bool m_f24Arrivati = false;
    bool m_versamentiArrivati = false;
    FigureHero m_figure;
    std::unique_ptr<LiveStream<QList<F24Pagamento>>> m_streamF24;
    std::unique_ptr<LiveStream<QList<Versamento>>> m_streamVersamenti;
    QVBoxLayout* m_layout;
    BvHero* m_hero = nullptr;
};

// The flat-rate dashboard: the estimate on the revenue so far, the projection,
// the limit and the cards of the other areas.
class ForfettarioDashboard : public QWidget
{
    Q_OBJECT
public:
    ForfettarioDashboard(const ProfiloFiscale& profilo, double ricavi, int anno, QWidget* parent = nullptr);

    const FigureForfettario& figure() const { return m_figure; }

private:
    FigureForfettario m_figure;
};
