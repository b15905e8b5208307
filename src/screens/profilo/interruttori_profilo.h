#pragma once

#include <QCoroTask>
#include <QWidget>

class RigaInterruttore;

// The switches of the profile that act at once: the app lock (only where
// biometrics are available) and the consent to the AI functions. A switch
// moves only once its service has answered.
class InterruttoriProfilo : public QWidget
{
    Q_OBJECT
public:
    explicit InterruttoriProfilo(QWidget* parent = nullptr);

private:
    QCoro::Task<> apriBiometria();
    QCoro::Task<> apriConsenso();
    QCoro::Task<> cambiaBlocco(bool on);
    QCoro::Task<> cambiaConsenso(bool on);
    void aggiorna();

    bool m_biometria = false;
    QString m_etichettaBio = QStringLiteral("biometria");
    bool m_lock = false;
    bool m_consenso = false;
    QWidget* m_cardBlocco;
    RigaInterruttore* m_blocco;
    RigaInterruttore* m_ai;
};
