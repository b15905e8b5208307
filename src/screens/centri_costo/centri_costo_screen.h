#pragma once

#include "core/contabilita/voce_da_classificare.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QCoroTask>

class BvColonnaScorrevole;
class QListView;
class QVBoxLayout;
class VoceCentroDelegate;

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
    // The items' rows, or null while reading or with none shown.
    QListView* lista() const { return m_lista; }

private:
    void ricostruisci();
    QWidget* intestazione();
    void corpo(QVBoxLayout* col);
    QWidget* fasciaDaFare(int n);
    QWidget* composizione();
    QWidget* elenco();
    void tocca(QListView* lista, VoceCentroDelegate* delegate, QPersistentModelIndex index, int zona);
    void apriScelta(QListView* lista, VoceCentroDelegate* delegate, const QPersistentModelIndex& index);
    QCoro::Task<> apriFattura(VoceDaClassificare voce);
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
    QVBoxLayout* m_colonna = nullptr;
    QWidget* m_nuovo = nullptr;
    QWidget* m_corpo = nullptr;
    QPointer<QListView> m_lista;
};
