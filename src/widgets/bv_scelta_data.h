#pragma once

#include <QDate>
#include <QCoroTask>

#include <optional>

class QWidget;

// The date picker of every screen: a calendar in a dialog between two dates,
// with "Annulla" and "OK".
class BvSceltaData
{
public:
    // The picked date, or nothing when the dialog was closed otherwise.
    // `iniziale` is brought inside [primo, ultimo].
    static QCoro::Task<std::optional<QDate>> chiedi(QWidget* context, QString titolo, QString etichetta, QDate primo,
                                                    QDate ultimo, QDate iniziale);
};
