#include "screens/anagrafica/clienti_model.h"

#include "screens/anagrafica/cliente_delegate.h"

ClientiModel::ClientiModel(QObject* parent) : BvModelloLista(parent) {}

QString ClientiModel::testoRicerca(const ClienteAnagrafica& c)
{
    return (c.denominazione + u' ' + c.piva.value_or(QString()) + u' ' + c.codiceFiscale.value_or(QString()) + u' ' +
            c.comune)
        .toLower();
}

void ClientiModel::setClienti(const QList<ClienteAnagrafica>& clienti)
{
    beginResetModel();
    m_clienti = clienti;
    impostaVoci(
        int(m_clienti.size()), [this](int i) { return m_clienti[i].id; },
        [this](int i) { return testoRicerca(m_clienti[i]); });
    endResetModel();
}

QVariant ClientiModel::dato(int sorgente, int role) const
{
    const ClienteAnagrafica& c = m_clienti[sorgente];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.denominazione;
    case ClienteDelegate::RuoloSottotitolo:
        return c.sottotitolo();
    case ClienteDelegate::RuoloFic:
        return c.fonte == QLatin1String("fic");
    default:
        return {};
    }
}
