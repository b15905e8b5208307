#pragma once

#include <QList>

class QWidget;

class AssistenteEntryCard;
class ContiIncassiCard;
class CreditiScadutiCard;
class DoveMettereCard;
class FondoTasseCard;
class HeroSalvadanaio;
class NotificheBell;
class ScadenzeDaCompletareCard;

// The cards of the other areas that read their own data. They are made with
// the home page, so their loads start together with its lists, and lent to
// whichever dashboard the regime asks for; between dashboards the keeper (a
// hidden widget) holds them.
class CarteDashboard
{
public:
    explicit CarteDashboard(QWidget* custode);

    CreditiScadutiCard* crediti() const { return m_crediti; }
    ScadenzeDaCompletareCard* daCompletare() const { return m_daCompletare; }
    NotificheBell* campanella() const { return m_campanella; }
    AssistenteEntryCard* assistente() const { return m_assistente; }
    FondoTasseCard* fondo() const { return m_fondo; }
    // The flat-rate hero: it reads what the tax fund card loads.
    HeroSalvadanaio* hero() const { return m_hero; }
    DoveMettereCard* doveMettere() const { return m_doveMettere; }
    ContiIncassiCard* contiIncassi() const { return m_contiIncassi; }

    // Back to the keeper, before the dashboard that holds them goes.
    void riprendi();

private:
    QList<QWidget*> tutte() const;

    // Owned by the keeper or by the dashboard they are lent to; they go with the page.
    QWidget* m_custode;
    CreditiScadutiCard* m_crediti;
    ScadenzeDaCompletareCard* m_daCompletare;
    NotificheBell* m_campanella;
    AssistenteEntryCard* m_assistente;
    FondoTasseCard* m_fondo;
    HeroSalvadanaio* m_hero;
    DoveMettereCard* m_doveMettere;
    ContiIncassiCard* m_contiIncassi;
};
