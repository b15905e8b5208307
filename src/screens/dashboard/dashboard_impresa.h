#pragma once

#include "core/dashboard/campo_precompilato.h"
#include "core/dashboard/figure_ordinario.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"

#include <QList>
#include <QWidget>

#include <optional>

class BvFascia;
class QLineEdit;
class QVBoxLayout;

// Revenue and costs the user can type, prefilled from the gathered figures,
// and the estimate rebuilt at every change. The base of the ordinary and the
// company dashboards.
class DashboardImpresa : public QWidget
{
    Q_OBJECT
public:
    struct Testi
    {
        QString titolo;
        QString riga;
        QString etichettaRicavi;
        QString suggerimentoRicavi;
        QString etichettaCosti;
        QString suggerimentoCosti;
    };

    // New figures from the home page; typed fields keep what was typed.
    void aggiorna(double ricavi, double costi, const std::optional<QString>& fonte);

    QLineEdit* campoRicavi() const { return m_campoRicavi; }
    QLineEdit* campoCosti() const { return m_campoCosti; }
    BvFascia* fasciaPrecompilato() const { return m_fascia; }
    QWidget* corpo() const { return m_corpo; }
    int ricostruzioni() const { return m_ricostruzioni; }

protected:
    DashboardImpresa(const Testi& testi, double ricavi, double costi, std::optional<QString> fonte,
                     QWidget* parent = nullptr);
    // Called by the subclass once it is complete.
    void avvia();
    // The cards under the fields for the typed figures.
    virtual QList<QWidget*> carte(double ricavi, double costi) = 0;

private:
    void ricostruisci();
    void aggiornaFascia();

    CampoPrecompilato m_ricavi;
    CampoPrecompilato m_costi;
    double m_parametroRicavi;
    double m_parametroCosti;
    std::optional<QString> m_fonte;
    QLineEdit* m_campoRicavi;
    QLineEdit* m_campoCosti;
    BvFascia* m_fascia;
    QVBoxLayout* m_layoutCorpo;
    QWidget* m_corpo = nullptr;
    int m_ricostruzioni = 0;
};

// The ordinary regime: IRPEF, additional taxes and contributions on the typed figures.
class OrdinarioDashboard : public DashboardImpresa
{
    Q_OBJECT
public:
    OrdinarioDashboard(const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi, double costi,
                       std::optional<QString> fonte, QWidget* parent = nullptr);
    const FigureOrdinario& figure() const { return m_figure; }

protected:
    QList<QWidget*> carte(double ricavi, double costi) override;

private:
    ProfiloCalcolo m_calcolo;
    RatesConfig m_rates;
    FigureOrdinario m_figure;
};

// A company: IRES and IRAP on the typed figures.
class SocietaDashboard : public DashboardImpresa
{
    Q_OBJECT
public:
    // The rates give the deadlines the same dates as the deadlines screen.
    SocietaDashboard(std::optional<QString> ragioneSociale, std::optional<QString> forma, const RatesConfig& rates,
                     double ricavi, double costi, std::optional<QString> fonte, QWidget* parent = nullptr);
    const FigureSocieta& figure() const { return m_figure; }

protected:
    QList<QWidget*> carte(double ricavi, double costi) override;

private:
    std::optional<QString> m_forma;
    RatesConfig m_rates;
    FigureSocieta m_figure;
};
