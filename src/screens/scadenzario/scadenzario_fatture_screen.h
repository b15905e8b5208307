#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QPointer>
#include <QCoroTask>
#include <memory>
#include <optional>

class AdaptiveTwoPane;
class BvColonnaScorrevole;
class BvSegmenti;
class DuoActionRail;
class QLineEdit;
class QListView;
class QScrollArea;
class QVBoxLayout;
class ScadenzaDelegate;
class ScadenzeModel;

// What the user has to collect ("Da incassare") and to pay ("Da pagare"),
// with the due-date state of each open invoice and the paid toggle.
class ScadenzarioFattureScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit ScadenzarioFattureScreen(int tab = 0, QWidget* parent = nullptr);

    int tab() const { return m_tab; }
    void setTab(int tab);
    bool caricato() const { return m_caricato; }
    bool mostraPagate() const { return m_mostraPagate; }
    void setMostraPagate(bool mostra);
    int contoPagate() const { return m_contoPagate; }
    QLineEdit* ricerca() const { return m_ricerca; }
    BvSegmenti* segmenti() const { return m_segmenti; }
    AdaptiveTwoPane* pannelli() const { return m_pannelli; }
    QWidget* elenco() const { return m_elenco; }
    QListView* lista() const { return m_vista; }
    // Scrolls the summary and the list together.
    QScrollArea* scorrimento() const;
    ScadenzeModel* modello() const { return m_modello; }
    ScadenzaDelegate* delegate() const { return m_delegate; }
    DuoActionRail* rail() const { return m_rail; }
    std::optional<ScadenzaFattura> selezionata() const { return m_selezionata; }
    const QList<ScadenzaFattura>& voci() const { return m_voci; }

Q_SIGNALS:
    void contoPagateCambiato(int conto);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void riempiColonna(QWidget* w);
    void ascolta();
    void ricostruisci();
    QWidget* riepilogo(double somma, int aperte, int scadute) const;
    QWidget* vuoto() const;
    void tocca(const QModelIndex& index, int zona);
    void apri(const ScadenzaFattura& s);
    void aggiornaRail();
    void adattaVista();
    QCoro::Task<> segnaPagata(ScadenzaFattura s);

    int m_tab;
    bool m_caricato = false;
    bool m_mostraPagate = false;
    int m_contoPagate = 0;
    QString m_query;
    QList<ScadenzaFattura> m_voci;
    std::optional<ScadenzaFattura> m_selezionata;
    std::unique_ptr<LiveStream<ElencoAnno<ScadenzaFattura>>> m_stream;
    BvSegmenti* m_segmenti = nullptr;
    QLineEdit* m_ricerca = nullptr;
    QVBoxLayout* m_testa = nullptr;
    QWidget* m_elenco = nullptr;
    QListView* m_vista = nullptr;
    BvColonnaScorrevole* m_scorrimento = nullptr;
    ScadenzeModel* m_modello = nullptr;
    ScadenzaDelegate* m_delegate = nullptr;
    AdaptiveTwoPane* m_pannelli = nullptr;
    DuoActionRail* m_rail = nullptr;
    bool m_railPagateVisibili = false;
    int m_railConto = -1;
};
