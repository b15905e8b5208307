/*
 * Gives account kinds their stored names, labels and payment codes, and converts accounts to and
 * from maps. Reading is lenient: missing texts become empty and an unknown kind becomes iban.
 * fromKey inverts name() by searching tutti(), so those two and the enum must change together. The
 * display methods work from the stored fields and leave the record unchanged.
 */
#include "core/models/conto_pagamento.h"

namespace TipoContoX {

// A new kind must be added here too: fromKey searches only this list, so a kind left out would be
// written under its own name but read back as iban.
QList<TipoConto> tutti()
{
    return {TipoConto::iban, TipoConto::postepay, TipoConto::visa, TipoConto::mastercard, TipoConto::altro};
}

// These texts are the stored form. Renaming one would make accounts already saved under the old
// name read as iban.
QString name(TipoConto t)
{
    switch (t) {
    case TipoConto::iban:
        return QStringLiteral("iban");
    case TipoConto::postepay:
        return QStringLiteral("postepay");
    case TipoConto::visa:
        return QStringLiteral("visa");
    case TipoConto::mastercard:
        return QStringLiteral("mastercard");
    case TipoConto::altro:
        return QStringLiteral("altro");
    }
    // Reached only by a value outside the enum. Without a default branch in the switch, compilers
    // can warn about a kind that was forgotten.
    return {};
}

QString label(TipoConto t)
{
    switch (t) {
    case TipoConto::iban:
        return QStringLiteral("Conto bancario");
    case TipoConto::postepay:
        return QStringLiteral("Postepay");
    case TipoConto::visa:
        return QStringLiteral("Visa");
    case TipoConto::mastercard:
        return QStringLiteral("Mastercard");
    case TipoConto::altro:
        return QStringLiteral("Altro");
    }
    return {};
}

bool isCarta(TipoConto t)
{
    return t == TipoConto::postepay || t == TipoConto::visa || t == TipoConto::mastercard;
}

QString modalitaSdi(TipoConto t)
{
    // Only the three card kinds give MP08, so altro is treated as a transfer.
    return isCarta(t) ? QStringLiteral("MP08") : QStringLiteral("MP05");
}

TipoConto fromKey(const QString& key)
{
    for (TipoConto t : tutti()) {
        if (name(t) == key)
            return t;
    }
    return TipoConto::iban;
}

} // namespace TipoContoX

namespace {
QString textOf(const ValueMap& m, QStringView key)
{
    // Null is caught before textForm is asked, so a missing key gives an empty text.
    const Value v = m.value(key);
    return v.isNull() ? QString() : v.textForm();
}
} // namespace

ContoPagamento ContoPagamento::fromMap(const ValueMap& m)
{
    ContoPagamento c;
    c.id = textOf(m, u"id");
    c.etichetta = textOf(m, u"etichetta");
    // A tipo that is not text reads like an unknown one.
    c.tipo = TipoContoX::fromKey(m.value(u"tipo").toString());
    c.intestatario = textOf(m, u"intestatario");
    c.iban = textOf(m, u"iban");
    c.ultime4 = textOf(m, u"ultime4");
    // A missing predefinito gives false.
    c.predefinito = m.value(u"predefinito") == Value(true);
    return c;
}

ValueMap ContoPagamento::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("id"), id);
    m.append(QStringLiteral("etichetta"), etichetta);
    m.append(QStringLiteral("tipo"), TipoContoX::name(tipo));
    m.append(QStringLiteral("intestatario"), intestatario);
    m.append(QStringLiteral("iban"), iban);
    m.append(QStringLiteral("ultime4"), ultime4);
    m.append(QStringLiteral("predefinito"), predefinito);
    return m;
}

ContoPagamento ContoPagamento::copyWith(bool nuovoPredefinito) const
{
    // Only this copy changes. To keep a single default, the caller must also clear the flag on the
    // other accounts.
    ContoPagamento c = *this;
    c.predefinito = nuovoPredefinito;
    return c;
}

QString ContoPagamento::ibanFormattato() const
{
    // Existing spaces are dropped before regrouping, so an IBAN typed with or without them is
    // displayed the same way.
    QString s;
    for (QChar ch : iban) {
        if (!ch.isSpace())
            s += ch.toUpper();
    }
    QStringList groups;
    // mid stops at the end of the text, so the last group may be shorter: 27 characters give six
    // groups of four and one of three.
    for (qsizetype i = 0; i < s.size(); i += 4)
        groups << s.mid(i, 4);
    return groups.join(u' ');
}

QString ContoPagamento::descrizione() const
{
    // An IBAN is shown whatever the tipo is. Next come the card digits, as in "Visa ••••1234", and
    // the bare label when both are empty.
    if (!iban.isEmpty())
        return ibanFormattato();
    if (!ultime4.isEmpty())
        return TipoContoX::label(tipo) + QStringLiteral(" ••••") + ultime4;
    return TipoContoX::label(tipo);
}
