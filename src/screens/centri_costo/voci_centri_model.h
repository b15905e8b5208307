#pragma once

#include "core/contabilita/voce_da_classificare.h"
#include "widgets/bv_modello_lista.h"

#include <QList>
#include <QVector>
#include <optional>

// The items of the cost-centre list with their centre or, for those without
// one, the proposal, worked out only for the rows that are looked at.
class VociCentriModel : public BvModelloLista
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloData = Qt::UserRole + 1,
        RuoloNome,     // the counterpart
        RuoloApribile, // bool: a received invoice, whose name opens it
        RuoloSotto,    // kind · description (· paid or not)
        RuoloImporto,
        RuoloIncasso,   // bool: a collection entry, whose amount is green
        RuoloAssegnata, // bool
        RuoloPillola,   // the centre's name, "Proposto: …" or "Da assegnare"
        RuoloAccetta    // the accept button's tooltip, or empty without a proposal
    };

    explicit VociCentriModel(QObject* parent = nullptr);

    void imposta(QList<VoceDaClassificare> voci, QList<CentroCosto> catalogo);
    const VoceDaClassificare& voce(int row) const { return m_voci.at(sorgente(row)); }
    const QList<CentroCosto>& catalogo() const { return m_catalogo; }
    std::optional<PropostaCentro> proposta(int row) const { return propostaDi(sorgente(row)); }

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    std::optional<PropostaCentro> propostaDi(int sorgente) const;

    struct Proposta
    {
        bool fatta = false;
        std::optional<PropostaCentro> valore;
    };

    QList<VoceDaClassificare> m_voci;
    QList<CentroCosto> m_catalogo;
    mutable QVector<Proposta> m_proposte;
};
