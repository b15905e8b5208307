#pragma once

#include "core/fiscale/quadro_scadenze.h"
#include "screens/comuni/sorgenti_live.h"
#include "widgets/glass_background.h"

#include <QList>

class BvColonnaScorrevole;
class BvOcchiello;
class QVBoxLayout;
class ScadenzaTile;

// The tax deadlines of the current year: the regime's estimate, the calendar,
// the VAT settlements and their coverage by paid F24 forms. Keeps no state of
// its own: each change of its eight live lists computes the whole page again.
class ScadenzeScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit ScadenzeScreen(QWidget* parent = nullptr);
    ~ScadenzeScreen() override;

    const QuadroScadenze& quadro() const { return m_quadro; }
    int ricostruzioni() const { return m_ricostruzioni; }
    QList<ScadenzaTile*> tiles() const;
    QWidget* corpo() const { return m_corpo; }

private:
    // Takes a list's value; one equal to what the page was built from leaves nothing to build.
    template <typename T> void prendi(T& campo, T nuovo);
    void ricostruisci();
    // The head, the place of the tiles and the sources: made once.
    void costruisciCorpo();
    // What lies above the tiles and below them, made again at every estimate.
    QWidget* costruisciSopra();
    QWidget* costruisciSotto();
    QWidget* parte(QVBoxLayout*& col);
    void sostituisci(QWidget*& vecchio, QWidget* nuovo);
    void scaricaProspetto();

    IngressiScadenze m_ingressi;
    QList<F24Pagamento> m_f24Anno;
    QList<F24Pagamento> m_f24Prossimo;
    QuadroScadenze m_quadro;
    BvColonnaScorrevole* m_scorrimento;
    QWidget* m_colonna;
    QVBoxLayout* m_layout;
    QWidget* m_corpo = nullptr;
    QVBoxLayout* m_colCorpo = nullptr;
    BvOcchiello* m_anno = nullptr;
    QWidget* m_sopra = nullptr;
    QWidget* m_sotto = nullptr;
    QVBoxLayout* m_lista = nullptr;
    // The tiles made so far: the first m_tileMostrate show the deadlines, the others are hidden.
    QList<ScadenzaTile*> m_tiles;
    qsizetype m_tileMostrate = 0;
    int m_ricostruzioni = 0;
    // Of the inputs: each list's value that changes them moves it on; the page keeps the one it shows.
    quint64 m_versione = 0;
    quint64 m_versioneMostrata = 0;
    // Last, so its lists end before anything they write to goes.
    SorgentiLive m_sorgenti;
};
