#pragma once

#include "services/home/aggiornamenti_service.h"

#include <QWidget>

class QPushButton;

// The page that stands in for everything when this version is blocked: the
// user can only go to the download. It cannot be left.
class AggiornamentoObbligatorio : public QWidget
{
    Q_OBJECT
public:
    explicit AggiornamentoObbligatorio(Aggiornamento offerta, QWidget* parent = nullptr);
    const Aggiornamento& offerta() const { return m_offerta; }
    QPushButton* aggiorna() const { return m_aggiorna; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apri();

    Aggiornamento m_offerta;
    QPushButton* m_aggiorna;
};
