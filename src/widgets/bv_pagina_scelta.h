#pragma once

#include "widgets/bv_pagina_lista.h"
#include "widgets/glass_background.h"

#include <functional>

class BvBarraTitolo;

// A screen that keeps records, or with `scegli` picks one of them: the title
// bar (the picker has its own title), the searchable list page, and the empty
// view, "nothing yet" or "nothing found" by whether a search is typed. Picking,
// a tap on a card gives `scelto` and the page goes back; keeping, a tap with
// the list alone gives `aperto`. What the records are stays with the screen.
class BvPaginaScelta : public GlassBackground
{
    Q_OBJECT
public:
    struct Testi
    {
        QString titolo;
        QString titoloScelta;
        QString segnaposto; // beside the list while no record is selected
        QString ricerca;    // the search field's placeholder
    };

    // The page owns `modello` and `delegate`.
    BvPaginaScelta(BvModelloLista* modello, BvCardLista* delegate, bool scegli, const Testi& testi,
                   QWidget* parent = nullptr);

    bool scegli() const { return m_scegli; }
    bool caricato() const { return m_caricato; }
    QString titolo() const;
    BvBarraTitolo* barra() const { return m_barra; }
    BvPaginaLista* pagina() const { return m_pagina; }
    QLineEdit* campoRicerca() const { return m_pagina->ricerca(); }
    QListView* lista() const { return m_pagina->lista(); }
    // The empty view shown in the list's place, or null.
    QWidget* vuoto() const { return m_pagina->vuoto(); }
    QPushButton* bottoneNuovo() const { return m_pagina->bottoneNuovo(); }
    AdaptiveTwoPane* pannelli() const { return m_pagina->pannelli(); }
    // Whether the search holds more than spaces.
    bool cercando() const;

    // `crea(cercando())` makes the empty view, again only once the search starts or ends.
    void setVuoto(std::function<QWidget*(bool cercando)> crea);
    // The records came (an unreadable list comes as an empty one): the list,
    // or the empty view, from now on.
    void mostraCaricato();

Q_SIGNALS:
    void scelto(const QString& id);
    void aperto(const QString& id);

protected:
    // Puts the bar and the list on the screen, once the screen has added its
    // actions to the bar and its widgets above the list: so the tab order
    // goes from the bar's actions to the search and down the list.
    void monta();

private:
    bool m_scegli;
    bool m_caricato = false;
    BvBarraTitolo* m_barra;
    BvPaginaLista* m_pagina;
};
