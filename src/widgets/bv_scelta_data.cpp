#include "widgets/bv_scelta_data.h"

#include "widgets/bv_dialog.h"
#include "widgets/bv_occhiello.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

QCoro::Task<std::optional<QDate>> BvSceltaData::chiedi(QWidget* context, QString titolo, QString etichetta, QDate primo,
                                                       QDate ultimo, QDate iniziale)
{
    auto* d = new BvDialog(context, titolo);
    d->setObjectName(QStringLiteral("sceltaData"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* didascalia = new BvOcchiello(etichetta);
    didascalia->setContentsMargins(2, 6, 2, 0);
    col->addWidget(didascalia);
    auto* cal = new QCalendarWidget;
    cal->setMinimumDate(primo);
    cal->setMaximumDate(ultimo);
    cal->setSelectedDate(std::clamp(iniziale, primo, ultimo));
    cal->setGridVisible(false);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    col->addWidget(cal);
    d->setContent(body);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    d->addAction(QStringLiteral("OK"), 1);
    // Read when the dialog ends, before it goes away.
    auto scelta = std::make_shared<QDate>();
    QObject::connect(d, &BvOverlay::finished, d, [cal, scelta](int) { *scelta = cal->selectedDate(); });
    const int r = co_await d->exec();
    if (r != 1)
        co_return std::nullopt;
    co_return QDate(*scelta);
}
