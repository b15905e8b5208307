#include "screens/scadenze/scadenze_ui.h"

#include "core/italian_format.h"
#include "widgets/bv_icon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ScadenzeUi {

QColor colore(ColoreScadenza c)
{
    switch (c) {
    case ColoreScadenza::verde:
        return BvColors::green;
    case ColoreScadenza::ambra:
        return BvColors::amber;
    case ColoreScadenza::rosso:
        return BvColors::red;
    case ColoreScadenza::viola:
        return BvColors::indigo;
    case ColoreScadenza::rosa:
        break;
    }
    return BvColors::pink;
}

BvLabel* testo(const QString& t, qreal corpo, int peso, const QColor& colore)
{
    auto* l = new BvLabel(t, {corpo, peso, colore, 1.35});
    l->setWordWrap(true);
    return l;
}

QString giornoMese(const QDate& d)
{
    return QString::number(d.day()) + u' ' + ItalianFormat::nomeMese(d.month());
}

QString giornoMeseBreve(const QDate& d)
{
    return QString::number(d.day()) + u' ' + ItalianFormat::nomeMeseBreve(d.month());
}

QWidget* riga(const QString& etichetta, const QString& importo, const QString& nota, bool forte,
              std::optional<QColor> c)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    auto* sinistra = new QVBoxLayout;
    sinistra->setSpacing(2);
    auto* e = testo(etichetta, forte ? 15 : 13.5, forte ? 800 : 500, c && forte ? *c : BvColors::white);
    e->setObjectName(QStringLiteral("etichettaRiga"));
    sinistra->addWidget(e);
    if (!nota.isEmpty())
        sinistra->addWidget(testo(nota, 11.5, 400, BvColors::textMut()));
    h->addLayout(sinistra, 1);
    auto* v = new BvLabel(importo, {forte ? 17.0 : 13.5, forte ? 900 : 700, c.value_or(BvColors::white)});
    v->setObjectName(QStringLiteral("importoRiga"));
    h->addWidget(v, 0, Qt::AlignTop | Qt::AlignRight);
    return w;
}

QWidget* rigaIcona(const QString& icona, const QColor& coloreIcona, const QString& t, const QString& importo,
                   std::optional<QColor> coloreImporto)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    h->addWidget(new BvIconView(BvIcon(icona), 20, coloreIcona), 0, Qt::AlignTop);
    h->addWidget(testo(t, 13.5, 500), 1);
    if (!importo.isEmpty())
        h->addWidget(new BvLabel(importo, {14, 800, coloreImporto.value_or(BvColors::white)}), 0, Qt::AlignTop);
    return w;
}

} // namespace ScadenzeUi
