#pragma once

#include "core/dashboard/figure_hero.h"
#include "core/models/f24_pagamento.h"
#include "core/models/versamento.h"

#include <QList>
#include <QWidget>

class BvHero;
class FondoTasseCard;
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
