/*
 * Keeps the receiving accounts and the billing fields of the user in one document, in two forms:
 * the list `conti` and the flat fields `iban`, `beneficiario` and `metodo` for a single account.
 * Reading prefers the list and builds one account from the flat fields when the list gives none.
 * salvaConti writes both forms, copying the default account into the flat fields, while
 * salvaDatiPagamento writes the flat ones alone. Both writes are merges, so each leaves the fields
 * it does not name.
 */
#include "services/profilo/dati_pagamento_service.h"

#include "backend/rest_backend.h"
#include "services/comuni/utente_corrente.h"

namespace {

QString pagamentoPath(const QString& uid)
{
    return UtenteCorrente::percorso(uid, QStringLiteral("meta/pagamento"));
}

} // namespace

DatiPagamentoService& DatiPagamentoService::instance()
{
    static DatiPagamentoService service;
    return service;
}

QCoro::Task<std::optional<ValueMap>> DatiPagamentoService::datiPagamento()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return std::nullopt;
    co_return co_await RestBackend::instance().db().getDoc(pagamentoPath(*u));
}

QCoro::Task<QList<ContoPagamento>> DatiPagamentoService::conti()
{
    // No session or no document becomes an empty map, which contiDa turns into an empty list.
    co_return contiDa((co_await datiPagamento()).value_or(ValueMap()));
}

QList<ContoPagamento> DatiPagamentoService::contiDa(const ValueMap& d)
{
    QList<ContoPagamento> out;
    // A `conti` that is not a list reads like an empty one.
    for (const Value& v : d.value(u"conti").toList()) {
        // An entry that is not a map is skipped, and the others are still read.
        if (v.isMap())
            out << ContoPagamento::fromMap(v.toMap());
    }
    if (!out.isEmpty())
        return out;
    // An absent or null field reads as an empty string, so the test below treats it like one left
    // blank.
    auto testo = [&](QStringView key) {
        const Value v = d.value(key);
        return v.isNull() ? QString() : v.textForm();
    };
    const QString iban = testo(u"iban");
    const QString beneficiario = testo(u"beneficiario");
    // Either field is enough: a beneficiary alone still gives an account, with an empty IBAN.
    if (iban.isEmpty() && beneficiario.isEmpty())
        return out;
    ContoPagamento principale;
    // A fixed id, so the account built here keeps the same one at every read although it is not
    // stored in the list.
    principale.id = QStringLiteral("principale");
    principale.etichetta = QStringLiteral("Conto principale");
    principale.tipo = TipoConto::iban;
    principale.intestatario = beneficiario;
    principale.iban = iban;
    principale.predefinito = true;
    return QList<ContoPagamento>{principale};
}

QCoro::Task<std::optional<ContoPagamento>> DatiPagamentoService::contoPredefinito()
{
    const QList<ContoPagamento> lista = co_await conti();
    if (lista.isEmpty())
        co_return std::nullopt;
    // The first flagged account wins; with none flagged the first of the list stands in, so the
    // result is empty only when there are no accounts.
    for (const ContoPagamento& c : lista) {
        if (c.predefinito)
            co_return c;
    }
    co_return lista.first();
}

QCoro::Task<> DatiPagamentoService::salvaConti(QList<ContoPagamento> lista)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return;
    // The same choice as contoPredefinito, made before writing: of A, B and C with B and C
    // flagged, B is the default and C loses its flag.
    std::optional<ContoPagamento> predefinito;
    for (const ContoPagamento& c : lista) {
        if (c.predefinito) {
            predefinito = c;
            break;
        }
    }
    if (!predefinito && !lista.isEmpty())
        predefinito = lista.first();
    ValueList maps;
    // The flag is set again on every account by comparing ids, so the ids in the list must differ
    // for just one to carry it.
    for (const ContoPagamento& c : lista)
        maps << c.copyWith(predefinito && c.id == predefinito->id).toMap();
    ValueMap data;
    data.append(QStringLiteral("conti"), maps);
    if (predefinito) {
        data.append(QStringLiteral("iban"), predefinito->iban);
        data.append(QStringLiteral("beneficiario"), predefinito->intestatario);
        data.append(QStringLiteral("metodo"), TipoContoX::modalitaSdi(predefinito->tipo));
    }
    data.append(QStringLiteral("updatedAt"), RestServerTime{});
    // The merge keeps `termine`, which only salvaDatiPagamento writes.
    co_await RestBackend::instance().db().setDoc(pagamentoPath(*u), data, true);
}

QCoro::Task<> DatiPagamentoService::salvaDatiPagamento(QString beneficiario, QString iban, QString metodo,
                                                       QString termine)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return;
    ValueMap data;
    data.append(QStringLiteral("metodo"), metodo);
    // Only the outer spaces go; those inside the IBAN are stored as typed.
    data.append(QStringLiteral("iban"), iban.trimmed());
    data.append(QStringLiteral("beneficiario"), beneficiario.trimmed());
    data.append(QStringLiteral("termine"), termine);
    data.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(pagamentoPath(*u), data, true);
}
