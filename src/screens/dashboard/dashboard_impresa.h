#pragma once

#include "core/dashboard/campo_precompilato.h"
#include "core/dashboard/figure_ordinario.h"
#include "core/fiscale/fondo_tasse_figure.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"
#include "core/value.h"

#include <QList>
#include <QWidget>

#include <optional>

class AssistenteEntryCard;
class BvFascia;
class BvHero;
class BvLabel;
class CarteDashboard;
class FondoTasseCard;
class PostoCarta;
class QLineEdit;

// Revenue and costs the user can type, prefilled from the gathered figures,
// and the estimate rebuilt at every change. The base of the ordinary and the
// company dashboards. The frame and the cards that read their own data stay;
// a change refreshes the figures in them.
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
    int ricostruzioni() const { return m_ricostruzioni; }

protected:
    // One row of "Come ci arrivo": a label and its amount, or the rule before the totals.
    struct RigaStima
    {
        QString etichetta;
        QString valore;
        bool forte = false;
        bool linea = false;
    };
    // The estimate on the typed figures, as the cards under the fields show it.
    struct Stima
    {
        QString totale;
        QString didascalia;
        ValueMap contesto;
        QList<RigaStima> righe;
        IngressiFondoTasse fondo;
        QString nota;
    };

    DashboardImpresa(const Testi& testi, CarteDashboard& carte, double ricavi, double costi,
                     std::optional<QString> fonte, QWidget* parent = nullptr);
    // Called by the subclass once it is complete.
    void avvia();
    virtual Stima stima(double ricavi, double costi) = 0;

private:
    void ricostruisci();
    void aggiornaFascia();
    void mostraRighe(const QList<RigaStima>& righe);

    CampoPrecompilato m_ricavi;
    CampoPrecompilato m_costi;
    double m_parametroRicavi;
    double m_parametroCosti;
    std::optional<QString> m_fonte;
    QLineEdit* m_campoRicavi;
    QLineEdit* m_campoCosti;
    BvFascia* m_fascia;
    BvHero* m_hero;
    AssistenteEntryCard* m_assistente;
    PostoCarta* m_comeCiArrivo;
    FondoTasseCard* m_fondo;
    BvFascia* m_nota;
    // The rows shown and their amounts' labels, for new figures on the same rows.
    QList<RigaStima> m_righe;
    QList<BvLabel*> m_valori;
    int m_ricostruzioni = 0;
};

// The ordinary regime: IRPEF, additional taxes and contributions on the typed figures.
class OrdinarioDashboard : public DashboardImpresa
{
    Q_OBJECT
public:
    OrdinarioDashboard(CarteDashboard& carte, const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi,
                       double costi, std::optional<QString> fonte, QWidget* parent = nullptr);
    const FigureOrdinario& figure() const { return m_figure; }

protected:
    Stima stima(double ricavi, double costi) override;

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
    SocietaDashboard(CarteDashboard& carte, std::optional<QString> ragioneSociale, std::optional<QString> forma,
                     const RatesConfig& rates, double ricavi, double costi, std::optional<QString> fonte,
                     QWidget* parent = nullptr);
    const FigureSocieta& figure() const { return m_figure; }

protected:
    Stima stima(double ricavi, double costi) override;

private:
    std::optional<QString> m_forma;
    RatesConfig m_rates;
    FigureSocieta m_figure;
};
