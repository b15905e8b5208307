/*
 * Builds the scrolling page frames and the small text pieces the home dashboards use, plus the
 * widget that arranges cards in one or two columns. Both page functions go through `pagina`; the
 * wide page then appends a ColonneDashboard below its top cards. That widget keeps its two card
 * lists and moves the same cards between its layouts whenever `isTwoPane` changes its answer,
 * which it asks on resize and on show. Null entries in the card lists are skipped.
 */
#include "screens/dashboard/dashboard_ui.h"

#include "screens/scadenze/scadenze_ui.h"
#include "utils/foldable.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_occhiello.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal kLarghezzaLeggibile = 900;
// Wider than any window: the flat-rate page takes the whole width.
constexpr qreal kSenzaLimite = 1e6;
// Room under the last card for the window's floating controls.
const QMargins kMargini(20, 16, 20, 96);

// The page made under `parent` while its column is still empty, then the cards put in:
// under the application's style sheet a finished subtree moved into its parent is
// restyled whole at every level it climbs. `colonna` is where further cards go.
QWidget* pagina(qreal larghezza, QWidget* parent, const QList<QWidget*>& carte, QWidget*& colonna)
{
    colonna = new QWidget;
    auto* v = new QVBoxLayout(colonna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    auto* s = new BvColonnaScorrevole(colonna, larghezza, parent);
    s->setMargini(kMargini);
    for (QWidget* c : carte)
        if (c)
            v->addWidget(c);
    return s;
}

} // namespace

namespace DashboardUi {

BvLabel* testo(const QString& t, qreal corpo, int peso, const QColor& colore)
{
    return ScadenzeUi::testo(t, corpo, peso, colore);
}

QWidget* r2(const QString& etichetta, const QString& valore, bool forte)
{
    return ScadenzeUi::riga(etichetta, valore, {}, forte);
}

QWidget* testata(QWidget* campanella, const QString& titolo, const QString& riga)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("testataDashboard"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(new BvOcchiello(QStringLiteral("Il tuo salvadanaio")));
    v->addWidget(testo(titolo, 30, 800));
    // An empty line gets no label at all, so it leaves no gap under the title.
    if (!riga.isEmpty())
        v->addWidget(testo(riga, 13.5, 400, BvColors::textDim()));
    // The texts take all the stretch, which keeps the bell at its own width in the top right
    // corner.
    h->addLayout(v, 1);
    h->addWidget(campanella, 0, Qt::AlignTop);
    return w;
}

QWidget* bvDashboardColonne(const QList<QWidget*>& laterali, const QList<QWidget*>& principali,
                            const QList<QWidget*>& inAlto, QWidget* parent)
{
    QWidget* colonna = nullptr;
    QWidget* s = pagina(kSenzaLimite, parent, inAlto, colonna);
    // `pagina` has set `colonna` by now, so the columns land after the top cards and scroll with
    // them.
    colonna->layout()->addWidget(new ColonneDashboard(principali, laterali, colonna));
    return s;
}

QWidget* colonnaLeggibile(const QList<QWidget*>& carte, QWidget* parent)
{
    QWidget* colonna = nullptr;
    return pagina(kLarghezzaLeggibile, parent, carte, colonna);
}

} // namespace DashboardUi

ColonneDashboard::ColonneDashboard(const QList<QWidget*>& principali, const QList<QWidget*>& laterali, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("colonneDashboard"));
    // Nulls are dropped here, so `disponi` can use its lists unchecked.
    for (QWidget* w : principali)
        if (w)
            m_principali.append(w);
    for (QWidget* w : laterali)
        if (w)
            m_laterali.append(w);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    auto* sinistra = new QWidget;
    m_sinistra = new QVBoxLayout(sinistra);
    m_sinistra->setContentsMargins(0, 0, 0, 0);
    m_sinistra->setSpacing(14);
    m_colonnaDestra = new QWidget;
    m_destra = new QVBoxLayout(m_colonnaDestra);
    m_destra->setContentsMargins(0, 0, 0, 0);
    m_destra->setSpacing(14);
    // Equal stretch splits the width in half; the top alignment keeps the shorter column from
    // being centred against the longer one.
    h->addWidget(sinistra, 1, Qt::AlignTop);
    h->addWidget(m_colonnaDestra, 1, Qt::AlignTop);
    m_affiancate = isTwoPane(this);
    disponi();
}

void ColonneDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The flag differs from the new answer, so flipping it stores that answer. Cards move only on
    // a change, not at each resize.
    if (isTwoPane(this) != m_affiancate) {
        m_affiancate = !m_affiancate;
        disponi();
    }
}

void ColonneDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (isTwoPane(this) != m_affiancate) {
        m_affiancate = !m_affiancate;
        disponi();
    }
}

void ColonneDashboard::disponi()
{
    // Which layout holds a card is not recorded, so it is taken out of both; removing it from the
    // one without it does nothing. Adding again in list order gives, for five main and four side
    // cards, nine in the left column when narrow, or five and four when wide.
    for (QWidget* w : m_principali + m_laterali) {
        m_sinistra->removeWidget(w);
        m_destra->removeWidget(w);
    }
    for (QWidget* w : m_principali)
        m_sinistra->addWidget(w);
    for (QWidget* w : m_laterali)
        (m_affiancate ? m_destra : m_sinistra)->addWidget(w);
    // Once hidden, the right column takes no space and the left one gets the full width.
    m_colonnaDestra->setVisible(m_affiancate);
}
