#include "screens/fatture/suggerimenti_cliente.h"

#include "services/anagrafica/company_service.h"

#include <QDebug>
#include <QPointer>

namespace {

QString soloCifre(const QString& t)
{
    QString out;
    for (QChar c : t)
        if (c.isDigit())
            out += c;
    return out;
}

QString testoRicerca(const ClienteAnagrafica& c)
{
    return (c.denominazione + u' ' + c.piva.value_or(QString()) + u' ' + c.codiceFiscale.value_or(QString()) + u' ' +
            c.comune)
        .toLower();
}

} // namespace

SuggerimentiCliente::SuggerimentiCliente(QObject* parent) : QObject(parent) {}

QList<ClienteAnagrafica> SuggerimentiCliente::filtra(const QString& query, const QList<ClienteAnagrafica>& clienti)
{
    QList<ClienteAnagrafica> out;
    for (const ClienteAnagrafica& c : clienti) {
        if (!testoRicerca(c).contains(query))
            continue;
        out << c;
        if (out.size() == kMaxSalvati)
            break;
    }
    return out;
}

void SuggerimentiCliente::cerca(const QString& testo, const QList<ClienteAnagrafica>& clienti)
{
    const QString query = testo.trimmed().toLower();
    const QString piva = soloCifre(testo);
    if (query.isEmpty()) {
        chiudi();
        return;
    }
    m_salvati = filtra(query, clienti);
    if (piva.size() != 11) {
        m_registro.clear();
        m_cercando = false;
        Q_EMIT cambiati();
        return;
    }
    for (const ClienteAnagrafica& c : std::as_const(m_salvati)) {
        // A known client never costs a register call.
        if (soloCifre(c.piva.value_or(QString())) == piva) {
            Q_EMIT cambiati();
            return;
        }
    }
    m_ultimaPiva = piva;
    m_cercando = true;
    Q_EMIT cambiati();
    chiediRegistro(piva);
}

void SuggerimentiCliente::chiudi()
{
    m_salvati.clear();
    m_registro.clear();
    m_cercando = false;
    Q_EMIT cambiati();
}

QCoro::Task<> SuggerimentiCliente::chiediRegistro(QString piva)
{
    QPointer<SuggerimentiCliente> self(this);
    std::optional<CompanyResult> trovata;
    bool fallita = false;
    try {
        trovata = co_await CompanyService::instance().perPiva(piva);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[editor] registro imprese non disponibile:" << e.what();
        fallita = true;
    }
    if (!self || m_ultimaPiva != piva || !m_cercando)
        co_return;
    if (!fallita) {
        m_registro.clear();
        if (trovata)
            m_registro << *trovata;
    }
    m_cercando = false;
    Q_EMIT cambiati();
}
