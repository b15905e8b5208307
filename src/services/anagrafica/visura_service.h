#pragma once

#include "core/models/visura_result.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

// Has the backend read a registry extract (or a VAT-number certificate) the user picks.
class VisuraService
{
public:
    static VisuraService& instance();

    // None when the user picked nothing; every failure reaches the caller.
    QCoro::Task<std::optional<VisuraResult>> caricaEAnalizza();
    // The type sent with a file of this name.
    static QString mimeTypePer(const QString& nomeFile);

private:
    VisuraService() = default;
};
