#pragma once

#include "services/documenti/firma_service.h"

#include <QWidget>

#include <functional>
#include <optional>

class BvLabel;
class QPushButton;

// The e-signature block of a proforma or quote: the button that asks for a
// signature, or the tinted box of the state the backend recorded, with the
// check, the signer's personal link and the new request as the state allows.
class BloccoFirma : public QWidget
{
    Q_OBJECT
public:
    BloccoFirma(const std::optional<StatoFirma>& stato, const QString& faiFirmare, bool inviando, bool controllando,
                std::function<void()> chiedi, std::function<void()> controlla, QWidget* parent = nullptr);

    // The text of the state box, empty without a state.
    QString testo() const;
    QString link() const;
    // Each null when the state does not offer it.
    QPushButton* faiFirmare() const { return m_faiFirmare; }
    QPushButton* haGiaFirmato() const { return m_haGiaFirmato; }
    QPushButton* richiediDiNuovo() const { return m_richiedi; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colore;
    bool m_riquadro = false;
    BvLabel* m_testo = nullptr;
    BvLabel* m_link = nullptr;
    QPushButton* m_faiFirmare = nullptr;
    QPushButton* m_haGiaFirmato = nullptr;
    QPushButton* m_richiedi = nullptr;
};
