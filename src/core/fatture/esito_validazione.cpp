#include "core/fatture/esito_validazione.h"

#include "core/json.h"

#include <QStringList>

#include <optional>

namespace {

QList<ValueMap> livelli(const ValueMap& risposta)
{
    const Value data = risposta.value(u"data");
    const ValueMap dataMap = data.isMap() ? data.toMap() : ValueMap();
    const Value interno = dataMap.value(u"data");
    return {interno.isMap() ? interno.toMap() : ValueMap(), dataMap, risposta};
}

std::optional<bool> verdetto(const QList<ValueMap>& livelli)
{
    for (const ValueMap& m : livelli) {
        for (const char* k : {"valid", "is_valid", "valida", "success"}) {
            const Value v = m.value(QString::fromLatin1(k));
            if (v.isBool())
                return v.toBool();
            if (v.isString()) {
                if (v.toString() == u"true")
                    return true;
                if (v.toString() == u"false")
                    return false;
            }
        }
    }
    return std::nullopt;
}

void aggiungi(QStringList& out, const QString& testo)
{
    const QString t = testo.trimmed();
    if (!t.isEmpty() && !out.contains(t))
        out << t;
}

QString testoDi(const Value& v)
{
    if (v.isString())
        return v.toString();
    if (v.isMap() || v.isList())
        return QString::fromUtf8(Json::write(v));
    return v.isNull() ? QString() : v.textForm();
}

bool testoDaTacere(const QString& testo)
{
    const QString basso = testo.toLower();
    if (basso == u"ok")
        return true;
    return basso.contains(u"valid") && !basso.contains(u"not valid") && !basso.contains(u"invalid");
}

QStringList messaggi(const QList<ValueMap>& livelli)
{
    QStringList out;
    for (const ValueMap& m : livelli) {
        for (const char* k : {"errors", "errori", "error", "validation_errors", "messages", "message"}) {
            const Value v = m.value(QString::fromLatin1(k));
            if (v.isList()) {
                for (const Value& e : v.toList()) {
                    if (e.isMap()) {
                        const ValueMap em = e.toMap();
                        const Value msg = em.value(u"message");
                        const Value desc = em.value(u"description");
                        aggiungi(out, testoDi(!msg.isNull() ? msg : !desc.isNull() ? desc : e));
                    } else {
                        aggiungi(out, testoDi(e));
                    }
                }
            } else if (v.isString()) {
                const QString t = v.toString().trimmed();
                if (!t.isEmpty() && !testoDaTacere(t))
                    aggiungi(out, t);
            } else if (v.isMap()) {
                for (const auto& [chiave, valore] : v.toMap())
                    aggiungi(out, chiave + QStringLiteral(": ") + testoDi(valore));
            }
        }
    }
    return out;
}

} // namespace

QString leggiEsito(const ValueMap& risposta)
{
    const QList<ValueMap> l = livelli(risposta);
    const std::optional<bool> esito = verdetto(l);
    const QStringList msg = messaggi(l);
    if (msg.isEmpty() && esito != false) {
        if (esito == true)
            return QStringLiteral("Fattura valida ✓ (struttura corretta).");
        return QStringLiteral("Il server ha risposto senza indicare l'esito della validazione: non posso confermare "
                              "che la fattura sia valida. Riprova, e se il messaggio resta uguale controlla i dati "
                              "prima di emettere.");
    }
    QString out = QStringLiteral("La fattura NON è valida: non può essere trasmessa così.\n\n");
    if (msg.isEmpty())
        return out + QStringLiteral("Il server non ha spiegato il motivo.");
    QStringList righe;
    for (const QString& m : msg)
        righe << QStringLiteral("- ") + m;
    return out + righe.join(u'\n');
}
