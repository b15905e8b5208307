#pragma once

#include "core/dashboard/dati_dashboard.h"
#include "core/models/profilo_fiscale.h"
#include "widgets/glass_background.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

class LiveStreamBase;
class QVBoxLayout;

// Chooses the dashboard by the profile's regime and hands it the year's
// figures. An ordinary or company dashboard stays while the regime does, so
// what the user typed survives new data.
class DashboardBody : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardBody(QWidget* parent = nullptr);

    void imposta(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno);
    QWidget* dashboard() const { return m_dashboard; }

private:
    enum class Tipo { vuoto, forfettario, ordinario, societa };
    void sostituisci(QWidget* nuovo, Tipo tipo);

    QVBoxLayout* m_layout;
    QWidget* m_dashboard = nullptr;
    std::optional<Tipo> m_tipo;
    // What the flat-rate dashboard was last built from: the same again changes nothing.
    std::optional<ProfiloFiscale> m_profiloForfettario;
    double m_ricaviForfettario = 0;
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
    int anno() const { return m_anno; }
    const DatiDashboard& dati() const { return m_dati; }
    int ricostruzioni() const { return m_ricostruzioni; }
    DashboardBody* body() const { return m_body; }

private:
    template <typename T, typename F>
    void segui(std::unique_ptr<T> stream, F applica);
    void richiediRicostruzione();
    void ricostruisci();

    int m_anno;
    bool m_profiloArrivato = false;
    std::optional<ProfiloFiscale> m_profilo;
    QList<Incasso> m_incassi;
    QList<FatturaDoc> m_fatture;
    QList<Bilancio> m_bilanci;
    DatiDashboard m_dati;
    std::vector<std::unique_ptr<LiveStreamBase>> m_streams;
    QWidget* m_attesa;
    DashboardBody* m_body;
    bool m_ricostruzioneChiesta = false;
    int m_ricostruzioni = 0;
};
