#pragma once

#include <QWidget>

class BvLabel;
class QHBoxLayout;

// The transparent title bar of a screen: the title on the left, the actions on
// the right, and a back control only when the screen stands on a pushed page.
class BvBarraTitolo : public QWidget
{
    Q_OBJECT
public:
    explicit BvBarraTitolo(const QString& titolo, QWidget* parent = nullptr);
    void addAzione(QWidget* azione);
    QString titolo() const;
    QWidget* indietro() const { return m_indietro; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    BvLabel* m_titolo;
    QWidget* m_indietro;
    QHBoxLayout* m_azioni;
};

// A screen's page: the title bar above `corpo`, which stays inside the safe area.
QWidget* bvPaginaConBarra(BvBarraTitolo* barra, QWidget* corpo);

// Whether `w` lies on a page pushed over its window (so going back has somewhere to go).
bool bvSuPaginaSpinta(const QWidget* w);
