/*
 * Joins a title bar and a BvPaginaLista into one screen whose mode, keeping or picking, is fixed
 * at construction. The base starts with no child: a derived screen adds its widgets, calls
 * monta(), and calls mostraCaricato() when the records are in.
 */
#include "widgets/bv_pagina_scelta.h"

#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_card_lista.h"
#include "widgets/bv_modello_lista.h"
#include "widgets/bv_navigator.h"

#include <QLineEdit>

BvPaginaScelta::BvPaginaScelta(BvModelloLista* modello, BvCardLista* delegate, bool scegli, const Testi& testi,
                               QWidget* parent)
    : GlassBackground(nullptr, parent)
    , m_scegli(scegli)
    , m_barra(new BvBarraTitolo(scegli ? testi.titoloScelta : testi.titolo))
    , m_pagina(new BvPaginaLista(modello, delegate, testi.segnaposto, !scegli))
{
    modello->setParent(this);
    delegate->setParent(this);
    m_barra->setObjectName(QStringLiteral("barraTitolo"));
    m_pagina->aggiungiRicerca(testi.ricerca);
    // A picker has one pane at every width, so each plain tap arrives here. Keeping with two
    // panes, the inner page emits `selezionato`, which is not passed on.
    connect(m_pagina, &BvPaginaLista::aperto, this, [this](const QString& id) {
        if (!m_scegli) {
            Q_EMIT aperto(id);
            return;
        }
        Q_EMIT scelto(id);
        BvNavigator::pop(this);
    });
}

void BvPaginaScelta::monta()
{
    setChild(bvPaginaConBarra(m_barra, m_pagina));
}

QString BvPaginaScelta::titolo() const
{
    return m_barra->titolo();
}

bool BvPaginaScelta::cercando() const
{
    return !m_pagina->ricerca()->text().trimmed().isEmpty();
}

void BvPaginaScelta::setVuoto(std::function<QWidget*(bool cercando)> crea)
{
    // Typing "a" and then "ab" keeps the key and so the view; clearing the field changes it.
    m_pagina->setVuoto([this] { return cercando() ? QStringLiteral("cerca") : QStringLiteral("vuoto"); },
                       [this, crea = std::move(crea)] { return crea(cercando()); });
}

void BvPaginaScelta::mostraCaricato()
{
    m_caricato = true;
    m_pagina->mostraContenuto();
}
