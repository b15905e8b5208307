#include "screens/dashboard/posto_carta.h"

#include <QVBoxLayout>

PostoCarta::PostoCarta(const QString& nome, QWidget* parent) : QWidget(parent)
{
    if (!nome.isEmpty())
        setObjectName(nome);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    hide();
}

void PostoCarta::metti(QWidget* carta)
{
    if (m_carta) {
        m_layout->removeWidget(m_carta);
        delete m_carta;
    }
    m_carta = carta;
    if (carta)
        m_layout->addWidget(carta);
    setVisible(carta != nullptr);
    // Shown now rather than at the layout's next turn, so the page never lacks the card.
    if (carta && isVisible())
        carta->show();
}
