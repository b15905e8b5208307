#include "screens/fatture/desktop_card.h"

#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

DesktopCard::DesktopCard(QWidget* parent) : GlassCard(nullptr, QMargins(18, 16, 18, 16), BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("desktopCard"));
    auto* w = new QWidget;
    auto* riga = new QHBoxLayout(w);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(14);
    riga->addWidget(new BvIconView(BvIcon("laptop_mac"), 26, BvColors::pink), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(new BvLabel(QStringLiteral("Brivana per Mac e PC"), {15, 800}));
    auto* testo = new BvLabel(QStringLiteral("Elenchi fatture, riconciliazione bancaria, proforma, numerazione e "
                                             "import: tutta la gestione \"da scrivania\" è sull'app desktop."),
                              {13, 400, BvColors::textDim(), 1.4});
    testo->setWordWrap(true);
    col->addWidget(testo);
    riga->addLayout(col, 1);
    setChild(w);
}
