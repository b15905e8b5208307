#pragma once

#include "core/contabilita/movimento_prima_nota.h"
#include "core/contabilita/saldi_conti.h"
#include "core/models/conto_pagamento.h"
#include "widgets/bv_scelta.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include <optional>

class QVBoxLayout;

// The cash book of one year: every movement with its running balance, the
// filters by account and kind, the opening balance with its proposal, the
// movements typed by hand and the CSV export of the rows shown.
class PrimaNotaScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit PrimaNotaScreen(QWidget* parent = nullptr);

    int anno() const { return m_anno; }
    bool inCaricamento() const { return m_caricamento; }
    QList<MovimentoPrimaNota> filtrati() const;
    double aperturaApplicata() const;
    // "cassa" → "Cassa", "" → "Non attribuito", an account id → its label ("Conto" when unknown).
    QString nomeConto(const QString& chiave) const;
    // The register's rows, or null while reading or with none.
    QListView* lista() const { return m_lista; }

private:
    QCoro::Task<> carica();
    void ricostruisci();
    // The year and the filters: what the filter row shows.
    QString chiaveFiltri() const;
    // The accounts: what its account drop-down offers.
    QString chiaveConti() const;
    QList<BvSceltaVoce> vociConto() const;
    // The filter row below the header, made again only when what it offers or shows has changed.
    void mettiFiltri();
    // `parte` into the column at `indice`, shown.
    void metti(int indice, QWidget* parte);
    QWidget* filtri();
    QWidget* fasciaApertura();
    QWidget* tabella(const QList<MovimentoPrimaNota>& righe);
    QWidget* vuoto();
    QCoro::Task<> modifica(std::optional<MovimentoPrimaNota> movimento);
    QCoro::Task<> apriApertura();
    QCoro::Task<> salvaApertura(SaldiConti saldi);
    QCoro::Task<> esporta();
    bool filtrato() const { return !m_filtroConto.isEmpty() || m_filtroTipo != u"tutti"; }
    double aperturaTotale() const;
    bool daConfermare() const { return !m_aperturaSalvata && !m_proposta.isEmpty(); }
    void avviso(const QString& testo);

    int m_anno;
    bool m_caricamento = true;
    quint64 m_carico = 0; // the latest load begun
    QString m_filtroConto;
    QString m_filtroTipo = QStringLiteral("tutti");
    QList<MovimentoPrimaNota> m_movimenti;
    QList<ContoPagamento> m_conti;
    std::optional<SaldiConti> m_aperturaSalvata;
    SaldiConti m_proposta;
    QPointer<QListView> m_lista;
    // The page's column, made once; its parts in order: header, filter row, body.
    QVBoxLayout* m_colonna = nullptr;
    QPointer<QWidget> m_testata;
    QPointer<QWidget> m_filtri;
    QString m_chiaveFiltri; // what m_filtri was made for
    QPointer<BvScelta> m_sceltaConto;
    QString m_chiaveConti; // what m_sceltaConto offers
    QList<QPointer<QWidget>> m_corpo;
    QPointer<QWidget> m_esporta;
    QPointer<QWidget> m_ricarica;
};
