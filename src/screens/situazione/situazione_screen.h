#pragma once

#include "core/situazione/situazione_data.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QCoroTask>
#include <optional>

class BvHeader;
class BvIconButton;
class BvInterruttore;
class BvScelta;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SituazionePrevisioni;

// The analysis of one year behind "Situazione": a header with the year
// choice and the refresh, seven tabs, and the selected tab's body over the
// computation being shown.
class SituazioneScreen : public GlassBackground
{
    Q_OBJECT
public:
    enum class Fase { attesa, errore, pronta };
    static constexpr int kTab = 7;
    static inline const QString kChiaveSaldo = QStringLiteral("situazione_saldo_iniziale");

    explicit SituazioneScreen(QWidget* parent = nullptr);

    int anno() const { return m_anno; }
    const QList<int>& anni() const { return m_anni; }
    int tab() const { return m_tab; }
    int modoScadute() const { return m_modoScadute; }
    double saldoIniziale() const { return m_saldoIniziale; }
    Fase fase() const { return m_fase; }
    QString testoErrore() const { return m_errore; }
    const SituazioneData& dati() const { return m_dati; }

    BvScelta* sceltaAnno() const { return m_scelta; }
    BvIconButton* aggiorna() const { return m_aggiorna; }
    BvInterruttore* chipTab(int i) const { return m_chip.value(i); }
    // The selected tab's body, null while it reads or after a failure.
    QWidget* corpo() const { return m_corpo; }
    SituazionePrevisioni* previsioni() const;

Q_SIGNALS:
    // A computation arrived (complete or failed) and is shown.
    void mostrata();

private:
    void _header();
    QWidget* _tabBar();
    void _reload();
    void ricostruisci();
    QWidget* _tabContent(const SituazioneData& d);
    void _salvaSaldo(const QString& testo);
    QCoro::Task<> segui(int generazione, int anno);
    QCoro::Task<> chiediAnni();

    int m_anno;
    QList<int> m_anni;
    int m_tab = 0;
    int m_modoScadute = 2;
    double m_saldoIniziale = 0;
    int m_generazione = 0;
    Fase m_fase = Fase::attesa;
    QString m_errore;
    SituazioneData m_dati;

    QVBoxLayout* m_colonna = nullptr;
    BvHeader* m_header = nullptr;
    BvScelta* m_scelta = nullptr;
    BvIconButton* m_aggiorna = nullptr;
    QList<BvInterruttore*> m_chip;
    QStackedWidget* m_pagine = nullptr;
    QScrollArea* m_scorri = nullptr;
    QWidget* m_corpo = nullptr;
    class BvLabel* m_testoErrore = nullptr;
};
