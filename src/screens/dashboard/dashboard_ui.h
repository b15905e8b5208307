#pragma once

#include "widgets/bv_label.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// Pieces the three home dashboards share.
namespace DashboardUi {

BvLabel* testo(const QString& t, qreal corpo = 13.5, int peso = 400, const QColor& colore = BvColors::white);
// One row of an explanation: the label on the left, the value on the right.
QWidget* r2(const QString& etichetta, const QString& valore, bool forte = false);
// Kicker, title and an optional line, with the notification bell on the right.
QWidget* testata(QWidget* campanella, const QString& titolo, const QString& riga = {});
// The flat-rate page, made under `parent`: top cards, then main and side cards side by side when
// the window allows.
QWidget* bvDashboardColonne(const QList<QWidget*>& laterali, const QList<QWidget*>& principali,
                            const QList<QWidget*>& inAlto, QWidget* parent);
// A one-column page at most 900 wide, made under `parent`.
QWidget* colonnaLeggibile(const QList<QWidget*>& carte, QWidget* parent);

} // namespace DashboardUi

// Main and side cards in two equal columns on a two-pane window, else one after the other.
class ColonneDashboard : public QWidget
{
    Q_OBJECT
public:
    ColonneDashboard(const QList<QWidget*>& principali, const QList<QWidget*>& laterali, QWidget* parent = nullptr);
    bool affiancate() const { return m_affiancate; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void disponi();

    QList<QWidget*> m_principali;
    QList<QWidget*> m_laterali;
    QVBoxLayout* m_sinistra;
    QVBoxLayout* m_destra;
    QWidget* m_colonnaDestra;
    bool m_affiancate = false;
    bool m_disposte = false;
};
