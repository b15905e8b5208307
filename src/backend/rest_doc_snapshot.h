#pragma once

#include "core/value.h"

// A document id with its fields: what every record's fromDoc takes.
class RestDocSnapshot
{
public:
    RestDocSnapshot(QString id, ValueMap data) : m_id(std::move(id)), m_data(std::move(data)) {}
    // From a query row: its "id" and the whole row.
    static RestDocSnapshot fromRow(const ValueMap& row) { return RestDocSnapshot(row.value(u"id").toString(), row); }

    const QString& id() const { return m_id; }
    const ValueMap& data() const { return m_data; }

private:
    QString m_id;
    ValueMap m_data;
};
