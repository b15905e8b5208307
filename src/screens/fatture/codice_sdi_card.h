#pragma once

#include "widgets/glass_card.h"

class QPushButton;
class BvTappable;

// Explains how to receive suppliers' invoices here: the intermediary's SdI
// code, copied with one tap, the four steps on the Revenue Agency's portal and
// the link that opens it.
class CodiceSdiCard : public GlassCard
{
    Q_OBJECT
public:
    static inline const QString kCodice = QStringLiteral("PIC7CPS");

    explicit CodiceSdiCard(QWidget* parent = nullptr);
    BvTappable* boxCodice() const { return m_box; }
    QPushButton* bottonePortale() const { return m_portale; }

private:
    void copia();
    void apriPortale();

    BvTappable* m_box;
    QPushButton* m_portale;
};
