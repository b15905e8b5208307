/*
 * Keeps the register's rows with the balance of each and turns them, role by role, into the texts
 * and flags that the delegate reads. Movements and balances are parallel lists read with one
 * source index, so imposta() must receive them with equal length and in the same order.
 */
#include "screens/primanota/prima_nota_model.h"

#include "core/euro_format.h"
#include "core/italian_format.h"

namespace {
const QString kTrattinoPn = QStringLiteral("\u2014");
}

PrimaNotaModel::PrimaNotaModel(QObject* parent) : BvModelloLista(parent) {}

void PrimaNotaModel::imposta(QList<MovimentoPrimaNota> movimenti, QList<double> saldi,
                             std::function<QString(const QString&)> nomeConto)
{
    beginResetModel();
    m_movimenti = std::move(movimenti);
    m_saldi = std::move(saldi);
    m_nomeConto = std::move(nomeConto);
    // The ids are read from m_movimenti, so the new list must already be in place, and still
    // inside the reset.
    impostaVoci(int(m_movimenti.size()), [this](int i) { return m_movimenti.at(i).id; });
    endResetModel();
}

QVariant PrimaNotaModel::dato(int sorgente, int role) const
{
    const MovimentoPrimaNota& m = m_movimenti.at(sorgente);
    const double saldo = m_saldi.at(sorgente);
    switch (role) {
    case RuoloData:
        return ItalianFormat::data(m.data.date());
    case Qt::DisplayRole:
    case RuoloDescrizione:
        return m.descrizione;
    case RuoloOrigine: {
        if (!m.riferimento && m.modificabile())
            return QString();
        QStringList parti{m.origineEtichetta()};
        if (m.riferimento)
            parti.append(*m.riferimento);
        return parti.join(QStringLiteral(" · "));
    }
    case RuoloConto:
        // Without a naming function the raw account id is shown.
        return m_nomeConto ? m_nomeConto(m.contoId) : m.contoId;
    case RuoloEntrata:
        return m.entrata ? euro2(m.importo) : kTrattinoPn;
    case RuoloUscita:
        return m.entrata ? kTrattinoPn : euro2(m.importo);
    case RuoloSaldo:
        return euro2(saldo);
    case RuoloIcona:
        return m.modificabile() ? QStringLiteral("edit") : QStringLiteral("lock");
    case RuoloEntra:
        return m.entrata;
    case RuoloModificabile:
        return m.modificabile();
    case RuoloNonAttribuito:
        return m.contoId.isEmpty();
    case RuoloSaldoNegativo:
        return saldo < 0;
    // Walks the enum from RuoloData to RuoloSaldo, so a role inserted between them joins the
    // spoken text. An empty origin still leaves its place between two bars.
    case Qt::AccessibleTextRole: {
        QStringList celle;
        for (int ruolo = RuoloData; ruolo <= RuoloSaldo; ++ruolo)
            celle << dato(sorgente, ruolo).toString();
        return celle.join(QStringLiteral(" | "));
    }
    default:
        return {};
    }
}
