#pragma once

#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The client statement as PDF, handed to the save step ("Estratto_<name>.pdf").
QCoro::Task<> condividiEstrattoClientePdf(QString nome, std::optional<QString> piva, QList<ScadenzaFattura> fatture,
                                          double daIncassare, double incassato);
