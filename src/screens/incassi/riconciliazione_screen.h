#pragma once

#include "core/riconciliazione.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QCoroTask>

class BvLabel;
class BvScelta;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// Matches a bank statement's movements to the open invoices and, once the
// user confirms, marks the chosen invoices paid on the movement's date.
class RiconciliazioneScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit RiconciliazioneScreen(QWidget* parent = nullptr);

    bool occupato() const { return m_occupato; }
    bool importato() const { return m_importato; }
    const QList<RigaRiconciliazione>& righe() const { return m_righe; }
    QTableWidget* tabella() const { return m_tabella; }
    BvScelta* sceltaTolleranza() const { return m_tolleranzaScelta; }
    BvScelta* sceltaFinestra() const { return m_finestraScelta; }
    QPushButton* bottoneConferma() const { return m_conferma; }
    QPushButton* bottoneImporta() const { return m_importa; }
    QString riepilogo() const;

    QCoro::Task<> importa();
    QCoro::Task<> conferma();
    // Matches row `riga` to the open invoice `id` by hand.
    void abbina(int riga, const QString& id);

private:
    QWidget* intro();
    QWidget* barraRegole();
    void ricalcola();
    void ridisegna();
    void setOccupato(bool occupato);
    QWidget* cellaFattura(int riga);
    QCoro::Task<> abbinaManuale(int riga);

    bool m_occupato = false;
    bool m_importato = false;
    double m_tolleranza = Riconciliazione::kTolleranzaIniziale;
    int m_finestra = Riconciliazione::kFinestraIniziale;
    QList<RigaRiconciliazione> m_righe;
    QList<ScadenzaFattura> m_emesse;
    QList<ScadenzaFattura> m_passive;
    QStackedWidget* m_corpo;
    QTableWidget* m_tabella;
    BvLabel* m_conteggio;
    QPushButton* m_conferma;
    QPushButton* m_importa;
    QPushButton* m_cambia;
    BvScelta* m_tolleranzaScelta;
    BvScelta* m_finestraScelta;
};
