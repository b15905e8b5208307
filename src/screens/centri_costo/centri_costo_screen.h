#pragma once

#include "core/contabilita/voce_da_classificare.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QCoroTask>

class BvColonnaScorrevole;

// Where the money went in one year: the composition by cost centre, the items
// with their centre or a proposal, one-by-one and automatic attribution,
// custom centres and the remembered suppliers.
class CentriCostoScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit CentriCostoScreen(QWidget* parent = nullptr);

    int anno() const { return m_anno; }
    bool inCaricamento() const { return m_caricamento; }
    const QList<VoceDaClassificare>& voci() const { return m_voci; }
    const QList<CentroCosto>& catalogo() const { return m_catalogo; }
    QCoro::Task<> _carica(bool conAttesa = true);

private:
    void ricostruisci();
    QWidget* intestazione();
    QWidget* fasciaDaFare(int n);
    QWidget* composizione();
    QWidget* elenco();
    QWidget* riga(const VoceDaClassificare& voce);
    QString nome(const QString& id) const;
    QCoro::Task<> assegna(VoceDaClassificare voce, QString centroId);
    QCoro::Task<> riempi();
    QCoro::Task<> nuovoCentro();
    QCoro::Task<> apriFornitori();
    void avviso(const QString& testo);

    int m_anno;
    bool m_caricamento = true;
    bool m_occupato = false;
    bool m_soloDaClassificare = false;
    QList<CentroCosto> m_catalogo;
    QList<VoceDaClassificare> m_voci;
    BvColonnaScorrevole* m_scorri = nullptr;
};
