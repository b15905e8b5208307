#pragma once

#include <QWidget>

class QVBoxLayout;

// A fixed place on a dashboard whose card is swapped when its figures change,
// so the rest of the page stays as it is; takes no room while empty.
class PostoCarta : public QWidget
{
    Q_OBJECT
public:
    explicit PostoCarta(const QString& nome = {}, QWidget* parent = nullptr);

    // Replaces the card; none empties the place.
    void metti(QWidget* carta);
    QWidget* carta() const { return m_carta; }

private:
    QVBoxLayout* m_layout;
    QWidget* m_carta = nullptr;
};
