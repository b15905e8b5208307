#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A cost centre: one of the 21 built-in ones or a custom one ("p_…").
struct CentroCosto
{
    QString id;
    QString nome;
    QStringList parole; // recognition keywords as written
    bool personalizzato = false;

    // A stored custom centre; always custom.
    static CentroCosto fromMap(const ValueMap& m);
    ValueMap toMap() const;
    // The first centre with that id; none for an empty id.
    static std::optional<CentroCosto> diId(const std::optional<QString>& id, const QList<CentroCosto>& centri);
    // The built-in catalogue in its fixed order.
    static const QList<CentroCosto>& predefiniti();

    friend bool operator==(const CentroCosto&, const CentroCosto&) = default;
};
