#pragma once

#include "core/dashboard/dati_dashboard.h"
#include "core/models/profilo_fiscale.h"
#include "screens/comuni/sorgenti_live.h"
#include "screens/dashboard/carte_dashboard.h"
#include "widgets/glass_background.h"

#include <QList>

#include <functional>

#include <optional>

class QVBoxLayout;

// Chooses the dashboard by the profile's regime and hands it the year's
// figures. A dashboard stays while the regime does and takes new figures in
// place, so what the user typed survives new data and the cards that read
// their own data keep what they read.
class DashboardBody : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardBody(QWidget* parent = nullptr);
    ~DashboardBody() override;

    // `completo`: every list of the page is in.
    void imposta(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno, bool completo);
    // Makes the dashboard of the profile's regime, with no figures yet, unless it is there.
    void prepara(const std::optional<ProfiloFiscale>& profilo, int anno);
    QWidget* dashboard() const { return m_dashboard; }

private:
    enum class Tipo { vuoto, forfettario, ordinario, societa };
    static Tipo tipoDi(const std::optional<ProfiloFiscale>& profilo);
    void costruisci(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno);
    void sostituisci(const std::function<QWidget*()>& crea, Tipo tipo);

    QVBoxLayout* m_layout;
    QWidget* m_custode;
    CarteDashboard m_carte;
    QWidget* m_dashboard = nullptr;
    std::optional<Tipo> m_tipo;
    // The profile a dashboard was made ahead for, until it is given its figures.
    std::optional<ProfiloFiscale> m_preparataCon;
};

// The home page: the current year's profile, collections, invoice register
// and balance sheets, shown as the dashboard of the user's regime.
class DashboardScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);
    ~DashboardScreen() override;

    bool inAttesa() const { return !m_profiloArrivato; }
    // Every list of the page has given its first value and the dashboard shows them.
    bool completo() const { return m_completo; }
    int anno() const { return m_anno; }
    const DatiDashboard& dati() const { return m_dati; }
    int ricostruzioni() const { return m_ricostruzioni; }
    DashboardBody* body() const { return m_body; }

private:
    void ricostruisci();
    // The collections give only the flat-rate revenue: they are read once the profile is flat-rate.
    void seguiIncassi();

    int m_anno;
    bool m_profiloArrivato = false;
    bool m_incassiSeguiti = false;
    bool m_completo = false;
    std::optional<ProfiloFiscale> m_profilo;
    // What the figures read of the year's lists, not the lists: the page keeps little of a large year.
    std::optional<IncassiForfettario> m_incassi;
    RegistroDashboard m_registro;
    QList<Bilancio> m_bilanci;
    DatiDashboard m_dati;
    QWidget* m_attesa;
    DashboardBody* m_body;
    int m_ricostruzioni = 0;
    // Last, so its lists end before anything they write to goes.
    SorgentiLive m_sorgenti;
};
