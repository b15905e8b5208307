#pragma once

#include "core/models/acconto.h"
#include "widgets/glass_card.h"

#include <QCoroTask>
#include <QList>
#include <functional>

class BvBarraProgresso;
class BvIconButton;
class BvLabel;
class BvSpinner;
class QPushButton;
class QVBoxLayout;

// The partial payments of one invoice in its detail: how much of the total is
// covered, the list, "Aggiungi" and a delete per line. Every change is saved
// at once; the invoice's paid state follows from the sum. The list given at
// construction is copied once and then changes only after a successful save.
class AccontiCard : public GlassCard
{
    Q_OBJECT
public:
    using AlCambio = std::function<void(const QList<Acconto>&)>;

    AccontiCard(QString idFattura, bool inArchivio, double totale, QList<Acconto> acconti, bool emessa, bool pagata,
                AlCambio alCambio, QWidget* parent = nullptr);

    // What the detail may change at a redraw; the list stays the card's own.
    void setParametri(double totale, bool emessa, bool pagata);

    QString verbo() const;
    double versato() const;
    double residuo() const;
    bool saldata() const;

    QCoro::Task<> nuovoAcconto();
    QCoro::Task<> elimina(int posizione);
    QCoro::Task<> salva(QList<Acconto> nuovi);

    const QList<Acconto>& acconti() const { return m_acconti; }
    bool occupato() const { return m_occupato; }
    QPushButton* pulsanteAggiungi() const { return m_aggiungi; }
    BvBarraProgresso* barra() const;
    BvLabel* testoVersato() const { return m_versato; }
    BvLabel* testoStato() const { return m_stato; }
    QList<BvIconButton*> pulsantiElimina() const { return m_elimina; }
    // The note shown under line `posizione`, empty when it shows none.
    QString notaMostrata(int posizione) const;

private:
    void aggiorna();
    void ricostruisciRighe();

    QString m_id;
    bool m_inArchivio;
    double m_totale;
    QList<Acconto> m_acconti;
    bool m_emessa;
    bool m_pagata;
    AlCambio m_alCambio;
    bool m_occupato = false;

    QPushButton* m_aggiungi = nullptr;
    BvSpinner* m_anello = nullptr;
    BvBarraProgresso* m_barraAperta = nullptr;
    BvBarraProgresso* m_barraSaldata = nullptr;
    BvLabel* m_versato = nullptr;
    BvLabel* m_stato = nullptr;
    QWidget* m_divisore = nullptr;
    QWidget* m_righe = nullptr;
    QVBoxLayout* m_righeLayout = nullptr;
    QList<BvIconButton*> m_elimina;
    QList<BvLabel*> m_note;
};
