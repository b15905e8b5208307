#pragma once

#include "core/value.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <optional>

class BvLabel;
class QVBoxLayout;

// Who is signed in, as the sidebar and the profile show it: the business
// name, the SdI recipient code and the customer code, each code copyable.
// It loads once when it is made (showing at once the user document the session
// holds) and takes no room while it has nothing to show.
class AccountHeader : public QWidget
{
    Q_OBJECT
public:
    // The recipient code of the intermediary through which supplier invoices arrive.
    static inline const QString kCodiceSdi = QStringLiteral("PIC7CPS");

    struct Intestazione
    {
        QString nome;
        QString codiceCliente;
    };
    // Name and code from the user document, the session's e-mail as the last fallback.
    static Intestazione daDocumento(const ValueMap& documento, const std::optional<QString>& emailSessione);

    explicit AccountHeader(QWidget* parent = nullptr);
    QString nome() const { return m_dati.nome; }
    QString codiceCliente() const { return m_dati.codiceCliente; }
    bool caricato() const { return m_caricato; }
    // The copy button of the row with `etichetta` ("SDI", "Codice Cliente"), or null.
    QWidget* copiaDi(const QString& etichetta) const;

Q_SIGNALS:
    // The account's name once loaded (empty when it has none).
    void caricatoNome(const QString& nome);

private:
    static QCoro::Task<> carica(QPointer<AccountHeader> header);
    void mostra(const Intestazione& dati);
    // The rows of `dati`; false when there is nothing to show.
    bool riempi(const Intestazione& dati);
    QWidget* riga(const QString& etichetta, const QString& valore);
    void copia(const QString& valore, const QString& etichetta);

    Intestazione m_dati;
    bool m_caricato = false;
    QVBoxLayout* m_col;
};
