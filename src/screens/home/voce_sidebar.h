#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

class QVariantAnimation;

// One destination in the shell's sidebar: a pink marker bar on the left that
// grows when the entry is selected, then the rounded entry with icon and label.
class VoceSidebar : public BvTappable
{
    Q_OBJECT
public:
    static constexpr qreal kMarcatore = 22;

    VoceSidebar(BvIcon icona, const QString& etichetta, BvAction onTap, QWidget* parent = nullptr);
    void setSelezionata(bool selezionata);
    bool selezionata() const { return m_selezionata; }
    const QString& etichetta() const { return m_etichetta; }
    // The marker's height now (it animates towards 22 or 0).
    qreal altezzaMarcatore() const { return m_marcatore; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The whole label fits the entry at its current size (selected or not).
    bool etichettaIntera() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QPainterPath inkShape() const override;

private:
    QRectF voce() const;
    int righeEtichetta(qreal larghezza) const;

    BvIcon m_icona;
    QString m_etichetta;
    bool m_selezionata = false;
    qreal m_marcatore = 0;
    QVariantAnimation* m_anim;
};
