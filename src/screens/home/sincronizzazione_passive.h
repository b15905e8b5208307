#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <functional>

// What the received-invoice sync reports: the text to show, and whether the
// provider sent documents of which none was the user's.
struct EsitoSincronizzazione
{
    QString messaggio;
    bool tuttoScartato = false;
};

// "Sincronizza" of the received invoices: a snack while it runs, then the
// result or the failure. Only one runs at a time: a press while one runs does
// nothing, and the buttons that start it are disabled meanwhile.
class SincronizzazionePassive : public QObject
{
    Q_OBJECT
public:
    using Servizio = std::function<QCoro::Task<EsitoSincronizzazione>()>;

    static SincronizzazionePassive& instance();
    bool inCorso() const { return m_inCorso; }
    QCoro::Task<> avvia(QPointer<QWidget> contesto);
    // The invoices service's sync unless another is plugged in; empty puts that one back.
    void setServizio(Servizio servizio);

Q_SIGNALS:
    void inCorsoCambiato(bool inCorso);

private:
    SincronizzazionePassive();
    void imposta(bool inCorso);

    Servizio m_servizio;
    bool m_inCorso = false;
};
