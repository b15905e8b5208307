#pragma once

#include "core/live_stream.h"
#include "services/commercialista/dm_service.h"

#include <QWidget>

#include <memory>

class BvLabel;
class Compositore;
class SeguiFondo;
class QScrollArea;
class QVBoxLayout;

// Whose side of the link the chat is seen from.
enum class LatoChat { cliente, commercialista };

// The private chat of a client and their accountant. A closed one (a link
// that ended) is only read: it has no composer and writes no read marks.
class CommercialistaChatScreen : public QWidget
{
    Q_OBJECT
public:
    CommercialistaChatScreen(QString dmId, QString partnerUid, QString partnerNome, LatoChat lato, bool chiusa = false,
                             QWidget* parent = nullptr);
    ~CommercialistaChatScreen() override;

    // Null in a closed chat.
    Compositore* compositore() const { return m_compositore; }
    QScrollArea* elenco() const { return m_scorrimento; }
    bool inInvio() const { return m_inInvio; }
    // The texts of the bubbles shown, oldest first.
    QStringList testiMostrati() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void mostra(const QList<DmMessage>& messaggi);
    void invia();
    void limitaBolle();

    QString m_dmId;
    QString m_partnerUid;
    QString m_partnerNome;
    QString m_io;
    bool m_inInvio = false;
    BvLabel* m_vuoto;
    QScrollArea* m_scorrimento;
    QWidget* m_elenco;
    QVBoxLayout* m_righe;
    Compositore* m_compositore = nullptr;
    SeguiFondo* m_fondo;
    bool m_primaLettura = true;
    std::unique_ptr<LiveStream<QList<DmMessage>>> m_stream;
};

// The round initial of a name ("?" for none).
QWidget* iniziale(const QString& nome, int lato, QWidget* parent = nullptr);
