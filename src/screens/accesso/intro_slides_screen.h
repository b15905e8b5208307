#pragma once

#include "widgets/bv_icon.h"
#include "widgets/glass_background.h"

#include <QList>
#include <functional>

class QPushButton;
class QVariantAnimation;

// One page of the presentation.
struct Slide
{
    BvIcon icona;
    QString titolo;
    QString testo;
    bool azioneMypos = false;
};

// The six-page presentation of what the application does, swiped sideways
// or moved on with "Avanti"; its last page suggests a myPOS account for the
// tax fund. `onFine` runs when the user finishes or skips it. Nothing is stored.
class IntroSlidesScreen : public GlassBackground
{
    Q_OBJECT
public:
    static const QList<Slide>& slides();

    explicit IntroSlidesScreen(std::function<void()> onFine, QWidget* parent = nullptr);

    int indice() const { return m_indice; }
    QPushButton* avanti() const { return m_avanti; }
    QPushButton* salta() const { return m_salta; }
    QWidget* pagine() const { return m_pagine; }
    QWidget* punti() const { return m_punti; }
    int puntoCorrente() const; // the dot drawn as current
    QWidget* paginaCorrente() const { return m_slide.value(m_indice); }
    // Moves to page `i` as a swipe that ends there would.
    void vaiA(int i, bool animato = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fine();
    void apriMypos();
    void impostaIndice(int i);
    void posiziona();
    void rilascia(qreal velocita);

    std::function<void()> m_onFine;
    int m_indice = 0;
    qreal m_offset = 0; // pages from the first, fractional while moving
    QWidget* m_pagine;
    QList<QWidget*> m_slide;
    QWidget* m_punti;
    QPushButton* m_avanti;
    QPushButton* m_salta;
    QVariantAnimation* m_scorri;
    bool m_trascina = false;
    QPointF m_inizio;
    qreal m_offsetInizio = 0;
    qint64 m_tempoInizio = 0;
};
