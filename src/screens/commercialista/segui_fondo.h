#pragma once

#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QScrollArea;

// Keeps a chat's list at its newest end: it goes there when asked and stays
// there as the list grows, until the user scrolls away from the end.
class SeguiFondo : public QObject
{
    Q_OBJECT
public:
    explicit SeguiFondo(QScrollArea* area);

    // To the end now (gliding over 250 ms when `scorrendo`), and follow from there.
    void vaiInFondo(bool scorrendo = false);
    bool segue() const { return m_segue; }

private:
    void aggiorna(int massimo);

    QScrollArea* m_area;
    bool m_segue = true;
    QPointer<QPropertyAnimation> m_anim;
};
