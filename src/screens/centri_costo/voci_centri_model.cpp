/*
 * Supplies the cost-centre list with ready-made texts and flags for each item, one role at a time.
 * imposta replaces items and catalogue together; after that, dato answers from them and asks
 * propostaDi when a role needs a suggested centre. A suggestion is requested from the service once
 * per item and kept until the next imposta.
 */
#include "screens/centri_costo/voci_centri_model.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/models/data_ignota.h"
#include "services/centri_costo/centri_costo_service.h"

VociCentriModel::VociCentriModel(QObject* parent) : BvModelloLista(parent) {}

void VociCentriModel::imposta(QList<VoceDaClassificare> voci, QList<CentroCosto> catalogo)
{
    beginResetModel();
    m_voci = std::move(voci);
    m_catalogo = std::move(catalogo);
    // One blank entry per item, at the same index as in m_voci. Old proposals are discarded
    // because they depended on the previous items and catalogue.
    m_proposte = QVector<Proposta>(m_voci.size());
    impostaVoci(int(m_voci.size()), [this](int i) { return m_voci.at(i).id; });
    endResetModel();
}

std::optional<PropostaCentro> VociCentriModel::propostaDi(int sorgente) const
{
    Proposta& p = m_proposte[sorgente];
    // fatta tells "not asked yet" from "asked, and nothing found", so an item without a proposal
    // is not looked up again at each repaint. An assigned item gets none without asking the
    // service.
    if (!p.fatta) {
        const VoceDaClassificare& v = m_voci.at(sorgente);
        p.valore = v.assegnata() ? std::nullopt : CentriCostoService::instance().proponiPerVoce(v, m_catalogo);
        p.fatta = true;
    }
    return p.valore;
}

QVariant VociCentriModel::dato(int sorgente, int role) const
{
    const VoceDaClassificare& v = m_voci.at(sorgente);
    switch (role) {
    case RuoloData:
        return eDataIgnota(v.data) ? QStringLiteral("\u2014") : ItalianFormat::data(v.data.date());
    case Qt::DisplayRole:
    case RuoloNome:
        return v.controparte;
    case RuoloApribile:
        return v.tipo == TipoVoce::fatturaPassiva;
    case RuoloSotto: {
        QString sotto = TipoVoceX::etichetta(v.tipo) + QStringLiteral(" · ") + v.descrizione;
        if (v.tipo == TipoVoce::fatturaPassiva)
            sotto += QStringLiteral(" · ") + (v.pagata ? QStringLiteral("Pagata") : QStringLiteral("Da pagare"));
        return sotto;
    }
    case RuoloImporto:
        return euro2(v.importo);
    case RuoloIncasso:
        return v.tipo == TipoVoce::incasso;
    case RuoloAssegnata:
        return v.assegnata();
    case RuoloPillola: {
        if (v.assegnata()) {
            const std::optional<CentroCosto> c = CentroCosto::diId(*v.centroCostoId, m_catalogo);
            // An assigned centre whose id is not in the catalogue has no name to show, so this
            // text takes its place.
            return c ? c->nome : QStringLiteral("Da classificare");
        }
        const std::optional<PropostaCentro> p = propostaDi(sorgente);
        return p ? QStringLiteral("Proposto: ") + p->centro.nome : QStringLiteral("Da assegnare");
    }
    case RuoloAccetta: {
        const std::optional<PropostaCentro> p = propostaDi(sorgente);
        return p ? QStringLiteral("Accetta: ") + p->centro.nome + QStringLiteral(" (") + p->motivo + u')' : QString();
    }
    default:
        return {};
    }
}
