#pragma once

#include <QWidget>

#include <functional>

class BvFascia;
class RigaInterruttore;

// The send choice of an invoice: "Trasmetti allo SdI" on or off, with the
// warning band while it is off. The tap goes back through `onCambia`.
class SceltaInvioCard : public QWidget
{
    Q_OBJECT
public:
    explicit SceltaInvioCard(std::function<void(bool trasmetti)> onCambia, QWidget* parent = nullptr);

    void mostra(bool trasmetti);

    RigaInterruttore* interruttore() const { return m_interruttore; }
    BvFascia* avviso() const { return m_avviso; }

private:
    std::function<void(bool)> m_onCambia;
    RigaInterruttore* m_interruttore;
    BvFascia* m_avviso;
};
