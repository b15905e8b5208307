#pragma once

#include "widgets/bv_icon.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;

// Pieces the situation tabs share: section titles, the empty state, the
// indicator cards, the legends and a two-column grid that folds to one.
namespace SituazioneUi {

constexpr int kDueColonneOltre = 900;

QWidget* titolo(const QString& testo);
QWidget* vuoto(const QString& titolo);
// A square or a dot of `colore` and its label; with an amount on the right for a legend row.
QWidget* legendDot(const QColor& colore, const QString& etichetta);
QWidget* legendRow(const QColor& colore, const QString& etichetta, const QString& importo);

} // namespace SituazioneUi

// An indicator: an accent bar across the top, the icon in a tinted circle,
// the kicker, the large value and the caption.
class KpiCard : public QWidget
{
    Q_OBJECT
public:
    KpiCard(const QString& etichetta, const QString& valore, const QString& didascalia, BvIcon icona,
            const QColor& accento, bool tinto, QWidget* parent = nullptr);
    QString valore() const { return m_valore; }
    QColor coloreValore() const { return m_coloreValore; }
    const BvIcon& icona() const { return m_icona; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_valore;
    QColor m_accento;
    QColor m_coloreValore;
    BvIcon m_icona;
};

// Its widgets in a grid of two equal columns when wider than 900, else one under the other.
class DueColonne : public QWidget
{
    Q_OBJECT
public:
    explicit DueColonne(const QList<QWidget*>& figli, int spazio = 16, QWidget* parent = nullptr);
    bool affiancate() const { return m_colonne == 2; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi(int colonne);

    QList<QWidget*> m_figli;
    QGridLayout* m_griglia;
    int m_colonne = 0;
};
