#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

// The large action card of the invoices page: an icon on the accent gradient,
// a bold title, a line under it and a forward arrow; the whole card taps.
class AzioneCard : public BvTappable
{
    Q_OBJECT
public:
    AzioneCard(BvIcon icona, const QString& titolo, const QString& sottotitolo, BvAction onTap,
               QWidget* parent = nullptr);
    QString titolo() const { return m_titolo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_titolo;
};
