#pragma once

#include <QScrollArea>

class QVBoxLayout;
class ReadableWidth;

// A page's column: `colonna` centred at most `larghezzaMax` wide in a
// see-through vertical scroller. Its height follows its width, so wrapped
// texts get the room they need at every width instead of being squeezed.
class BvColonnaScorrevole : public QScrollArea
{
    Q_OBJECT
public:
    BvColonnaScorrevole(QWidget* colonna, qreal larghezzaMax, QWidget* parent = nullptr);

    QWidget* colonna() const;
    void setMargini(const QMargins& margini);
    // A column shorter than the page stands in its middle instead of at the top.
    void setCentrataInAltezza(bool centrata);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* m_pagina;
    QVBoxLayout* m_layout;
    ReadableWidth* m_larghezza;
    bool m_barreDaRifare = false;
};
