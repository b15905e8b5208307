#pragma once

#include <QWidget>

#include <functional>

class BvLabel;
class BvSegmenti;

// The stamp-duty card: why the duty is due on this document, and whether the
// user pays it or charges it to the customer. The choice goes back through
// `onScelta`; the editor decides the row and redraws the card.
class BolloCard : public QWidget
{
    Q_OBJECT
public:
    static const QString kTitolo;

    explicit BolloCard(std::function<void(bool addebita)> onScelta, QWidget* parent = nullptr);

    // The base of the operations without VAT and the current choice.
    void mostra(double base, bool addebita);

    BvSegmenti* scelta() const { return m_scelta; }
    QString testo() const;
    QString spiegazione() const;

private:
    std::function<void(bool)> m_onScelta;
    BvLabel* m_testo;
    BvSegmenti* m_scelta;
    BvLabel* m_spiega;
    BvLabel* m_avviso;
};
