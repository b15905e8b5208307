/*
 * Builds small widgets for other screens to place. Each is created without a parent and with an
 * object name to find it by, so the caller must put it in a layout or take ownership another way.
 */
#include "screens/primanota/contabilita_ui.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_spinner.h"

#include <QHBoxLayout>

#include <algorithm>

namespace ContabilitaUi {

BvScelta* sceltaAnno(int annoMostrato, std::function<void(int)> scelto)
{
    const int corrente = Platform::clock().now().toLocalTime().date().year();
    QList<int> anni{corrente, corrente - 1};
    // If the current year is 2025 and 2021 is shown, the list is 2025, 2024, 2021; showing 2024
    // adds no duplicate.
    if (!anni.contains(annoMostrato))
        anni.append(annoMostrato);
    // Sorting is needed because the year shown may also be later than the current one.
    std::sort(anni.begin(), anni.end(), std::greater<int>());
    QList<BvSceltaVoce> voci;
    for (int a : anni)
        voci.append(BvSceltaVoce{a, QString::number(a)});
    auto* s = new BvScelta(annoMostrato, voci, [scelto = std::move(scelto)](const QVariant& v) { scelto(v.toInt()); });
    s->setObjectName(QStringLiteral("sceltaAnno"));
    return s;
}

QWidget* attesa(int margine)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("caricamento"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, margine, 0, margine);
    h->addWidget(new BvSpinner, 0, Qt::AlignCenter);
    return w;
}

BvLabel* messaggioDialogo()
{
    auto* l = new BvLabel(QString(), {13, 500, BvColors::red});
    l->setObjectName(QStringLiteral("messaggio"));
    l->setWordWrap(true);
    l->hide();
    return l;
}

} // namespace ContabilitaUi
