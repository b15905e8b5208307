#pragma once

#include <QString>
#include <QCoroTask>

#include <optional>

class QWidget;

// Asks the year of a balance sheet whose reading named none, starting from `proposto`.
QCoro::Task<std::optional<QString>> chiediAnnoBilancio(QWidget* contesto, QString proposto);
