#pragma once

#include "services/home/aggiornamenti_service.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BvIconButton;
class QPushButton;

// The strip at the top of the shell's content that offers a newer version.
// It checks once, when it is made, and takes no room while it has no offer.
class AggiornamentoBanner : public QWidget
{
    Q_OBJECT
public:
    explicit AggiornamentoBanner(QWidget* parent = nullptr);

    const std::optional<Aggiornamento>& offerta() const { return m_offerta; }
    bool controlloFinito() const { return m_finito; }
    QString titolo() const;
    QColor colore() const { return m_colore; }
    QPushButton* scarica() const { return m_scarica; }
    // Only for offers that are not important.
    BvIconButton* chiudi() const { return m_chiudi; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> controlla(QPointer<AggiornamentoBanner> banner);
    static QCoro::Task<> ignora(QPointer<AggiornamentoBanner> banner);
    void mostra(const Aggiornamento& offerta);
    void apri();

    std::optional<Aggiornamento> m_offerta;
    bool m_finito = false;
    QColor m_colore;
    QWidget* m_titolo = nullptr;
    QPushButton* m_scarica = nullptr;
    BvIconButton* m_chiudi = nullptr;
};
