#pragma once

#include <QColor>
#include <QWidget>

class BvIconView;
class BvLabel;

// A rounded box tinted with its colour: an icon and a wrapped text, for
// notes, warnings and short outcomes inside a column.
class BvRiquadro : public QWidget
{
    Q_OBJECT
public:
    BvRiquadro(const QString& icona, const QString& testo, const QColor& colore, QWidget* parent = nullptr);

    void setTesto(const QString& testo);
    QString testo() const;
    BvLabel* etichetta() const { return m_testo; }
    void setColore(const QColor& colore);
    QColor colore() const { return m_colore; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colore;
    BvIconView* m_icona;
    BvLabel* m_testo;
};
