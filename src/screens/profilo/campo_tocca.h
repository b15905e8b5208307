#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

class BvLabel;

// A tappable box drawn like a field: an icon and a text, for values picked
// in a dialog (a date) rather than typed.
class CampoTocca : public BvTappable
{
    Q_OBJECT
public:
    CampoTocca(BvIcon icona, BvAction onTap, QWidget* parent = nullptr);
    BvLabel* testo() const { return m_testo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvLabel* m_testo;
};
