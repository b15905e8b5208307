#pragma once

#include "core/fiscale/fondo_tasse_figure.h"
#include "core/models/f24_pagamento.h"
#include "core/models/versamento.h"
#include "widgets/glass_card.h"

#include <QList>

#include <memory>

template <typename T> class LiveStream;
class BvBarraProgresso;
class BvLabel;
class QPushButton;
class QVBoxLayout;

// How much of the year's taxes and contributions is provided for, by savings
// and by paid F24 forms; the latest savings, their removal and the add sheet.
class FondoTasseCard : public GlassCard
{
    Q_OBJECT
public:
    explicit FondoTasseCard(IngressiFondoTasse ingressi, QWidget* parent = nullptr);
    ~FondoTasseCard() override;
    // New figures to show; the savings and forms already loaded stay.
    void imposta(IngressiFondoTasse ingressi);

    const FondoTasseFigure& figure() const { return m_figure; }
    QPushButton* registra() const { return m_registra; }
    BvLabel* stato() const { return m_stato; }
    BvBarraProgresso* barra() const { return m_barra; }
    // The texts shown now, top to bottom.
    QStringList testi() const;

Q_SIGNALS:
    // Each load of the year's F24 forms and savings (empty after a failure), for a card that shows them too.
    void f24Letti(const QList<F24Pagamento>& f24);
    void versamentiLetti(const QList<Versamento>& versamenti);

private:
    void ricostruisci();
    void confermaElimina(const Versamento& v);

    IngressiFondoTasse m_ingressi;
    QList<F24Pagamento> m_f24;
    QList<Versamento> m_versamenti;
    FondoTasseFigure m_figure;
    std::unique_ptr<LiveStream<QList<F24Pagamento>>> m_streamF24;
    std::unique_ptr<LiveStream<QList<Versamento>>> m_streamVersamenti;
    QWidget* m_corpo = nullptr;
    QPushButton* m_registra = nullptr;
    BvLabel* m_stato = nullptr;
    BvBarraProgresso* m_barra = nullptr;
};
