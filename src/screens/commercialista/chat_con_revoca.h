#pragma once

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

class CommercialistaChatScreen;
class QPushButton;
class BvSpinner;

// The chat filling the area, with the bar that ends the link under it.
class ChatConRevoca : public QWidget
{
    Q_OBJECT
public:
    ChatConRevoca(QString dmId, QString partnerUid, QString partnerNome, bool latoCliente, QWidget* parent = nullptr);

    CommercialistaChatScreen* chat() const { return m_chat; }
    QPushButton* rimuovi() const { return m_rimuovi; }

private:
    void avviaRimozione();

    QString m_partnerUid;
    QString m_partnerNome;
    bool m_latoCliente;
    CommercialistaChatScreen* m_chat;
    QPushButton* m_rimuovi;
    BvSpinner* m_spinner;
};

// Asks before a link ends: true only for "Rimuovi".
QCoro::Task<bool> confermaRimozione(QPointer<QWidget> contesto, bool latoCliente, QString nome);

// Ends the link through the backend and says how it went in a snack bar of `contesto`;
// true when it ended. A removal the backend does not confirm is not a success.
QCoro::Task<bool> eseguiRimozione(QPointer<QWidget> contesto, std::optional<QString> clienteUid, QString successo);
