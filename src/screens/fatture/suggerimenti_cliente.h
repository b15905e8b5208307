#pragma once

#include "core/models/cliente_anagrafica.h"
#include "core/models/company_result.h"

#include <QCoroTask>
#include <QObject>

// What the customer-name field suggests while it is typed: up to six saved
// clients that contain the text, and the business register's company for an
// 11-digit VAT number that no shown client has. Only the answer for the last
// number asked counts.
class SuggerimentiCliente : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSalvati = 6;

    explicit SuggerimentiCliente(QObject* parent = nullptr);

    // The name field's whole text, against the registry clients in their name order.
    void cerca(const QString& testo, const QList<ClienteAnagrafica>& clienti);
    // Empties both lists and ends the register search.
    void chiudi();

    const QList<ClienteAnagrafica>& salvati() const { return m_salvati; }
    const QList<CompanyResult>& registro() const { return m_registro; }
    bool cercando() const { return m_cercando; }

    static QList<ClienteAnagrafica> filtra(const QString& query, const QList<ClienteAnagrafica>& clienti);

Q_SIGNALS:
    void cambiati();

private:
    QCoro::Task<> chiediRegistro(QString piva);

    QList<ClienteAnagrafica> m_salvati;
    QList<CompanyResult> m_registro;
    bool m_cercando = false;
    QString m_ultimaPiva;
};
