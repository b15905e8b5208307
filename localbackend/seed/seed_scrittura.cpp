#include "localbackend/seed/seed_scrittura.h"

#include "core/json.h"
#include "core/rest_timestamp.h"
#include "localbackend/rfc3339.h"

#include <QFile>

#include <stdexcept>

namespace {

// Plain JSON for the seed: timestamps (and server-time markers, as `quando`) in the
// seed's {"timestampValue": "..."} form.
Value perSeed(const Value& v, const QDateTime& quando)
{
    if (v.isServerTime())
        return perSeed(Value(RestTimestamp::fromDateTime(quando)), quando);
    if (v.isTimestamp() || v.isDateTime())
        return ValueMap{{"timestampValue", Rfc3339::format(v.toTimestamp()->toMsecsSinceEpoch() * 1000)}};
    if (v.isList()) {
        ValueList out;
        for (const Value& e : v.toList())
            out << perSeed(e, quando);
        return out;
    }
    if (v.isMap()) {
        ValueMap out;
        for (const auto& [k, e] : v.toMap())
            out.append(k, perSeed(e, quando));
        return out;
    }
    return v;
}

} // namespace

void SeedScrittura::documentoSemplice(const QString& path, const ValueMap& data)
{
    riga(path, data);
}

void SeedScrittura::riga(const QString& path, const ValueMap& data)
{
    ValueMap d;
    d.append(QStringLiteral("path"), path);
    d.append(QStringLiteral("data"), data);
    if (m_documenti++ > 0)
        m_righe += ",\n    ";
    Json::writeTo(m_righe, d);
}

ValueMap SeedScrittura::leggiConfig(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(file, in.errorString()).toStdString());
    return Json::parseObject(in.readAll());
}

RatesConfig SeedScrittura::documentiConfig(const ValueMap& config)
{
    RatesConfig rates = RatesConfig::builtIn();
    for (const Value& d : config.value(u"documents").toList()) {
        const QString percorso = d.toMap().value(u"path").toString();
        documentoSemplice(percorso, d.toMap().value(u"data").toMap());
        if (percorso == u"app_config/forfettario_rates")
            rates = RatesConfig::fromMap(d.toMap().value(u"data").toMap());
    }
    return rates;
}

void SeedScrittura::documento(const QString& path, const ValueMap& data, const QDateTime& scrittoIl)
{
    riga(path, perSeed(data, scrittoIl).toMap());
}

QByteArray SeedScrittura::testo() const
{
    QByteArray out;
    out.reserve(m_righe.size() + 512 * (m_accounts.size() + 1));
    out += "{\n  \"accounts\": [\n";
    for (int i = 0; i < m_accounts.size(); ++i) {
        const Account& a = m_accounts.at(i);
        auto campo = [&](const char* k, const QString& v, bool ultimo) {
            out += "      \"";
            out += k;
            out += "\": ";
            Json::writeString(out, v);
            out += ultimo ? "\n" : ",\n";
        };
        out += "    {\n";
        campo("email", a.email, false);
        campo("password", a.password, false);
        campo("displayName", a.displayName, false);
        campo("localId", a.localId, true);
        out += i + 1 < m_accounts.size() ? "    },\n" : "    }\n";
    }
    out += "  ],\n  \"documents\": [\n";
    if (m_documenti > 0) {
        out += "    ";
        out += m_righe;
        out += '\n';
    }
    out += "  ]\n}\n";
    return out;
}
