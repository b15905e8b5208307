/*
 * Supplies two lists of partner offers, business accounts and investments, from configuration
 * documents in the backend. Each entry passes through a shared check that drops unusable ones,
 * then gets its own type, and the list is sorted by `ordine`. Each service loads on first use and
 * answers later calls from memory. They differ in the fallback: accounts have built-in offers,
 * investments end up empty.
 */
#include "services/partner/partner_service.h"

#include "backend/rest_backend.h"
#include "config/partner_links.h"
#include "core/errors.h"

#include <QDebug>

#include <algorithm>

namespace {

// The fields both partner types share, already checked, so each fromMap just copies them and adds
// its own.
struct CampiComuni
{
    QString nome;
    QString descrizione;
    QString url;
    std::optional<QString> nota;
    qint64 ordine = 0;
};

// Absent and null both give an empty string, which lets callers test a single case.
QString testo(const ValueMap& m, QStringView key)
{
    return m.contains(key) && !m.value(key).isNull() ? m.value(key).textForm().trimmed() : QString();
}

// Returns nothing for an entry to be skipped: not a map, switched off, or without a name or link.
// A non-numeric `ordine` throws instead, and is tested before `attivo`, so even a switched-off
// entry with one makes the whole document fail to load.
std::optional<CampiComuni> comuni(const Value& entry)
{
    if (!entry.isMap())
        return std::nullopt;
    const ValueMap m = entry.toMap();
    const Value ordine = m.value(u"ordine");
    if (!ordine.isNull() && !ordine.isNumber())
        throw BrivanaError(QStringLiteral("ordine non numerico"));
    const Value attivo = m.value(u"attivo");
    if (attivo.isBool() && !attivo.toBool())
        return std::nullopt;
    CampiComuni c;
    c.nome = testo(m, u"nome");
    c.url = testo(m, u"url");
    if (c.nome.isEmpty() || c.url.isEmpty())
        return std::nullopt;
    c.descrizione = testo(m, u"descrizione");
    const QString nota = testo(m, u"nota");
    if (!nota.isEmpty())
        c.nota = nota;
    // Without an `ordine` the entry gets 0 and sorts ahead of those numbered from 1.
    c.ordine = ordine.toInt(0);
    return c;
}

// The document's active entries sorted by `ordine`; none when the document is off or has no list.
template <typename T> QList<T> voci(const ValueMap& doc)
{
    QList<T> out;
    for (const Value& entry : doc.value(u"partner").toList()) {
        if (std::optional<T> p = T::fromMap(entry))
            out.append(*p);
    }
    // Stable, so entries with equal `ordine` keep the document's order: A=2, B=1, C=1 gives B, C,
    // A.
    std::stable_sort(out.begin(), out.end(), [](const T& a, const T& b) { return a.ordine < b.ordine; });
    return out;
}

// Requires a real boolean false; an absent or differently typed `attivo` leaves the document on.
bool spento(const ValueMap& doc)
{
    return doc.value(u"attivo").isBool() && !doc.value(u"attivo").toBool();
}

} // namespace

std::optional<PartnerConto> PartnerConto::fromMap(const Value& entry)
{
    const std::optional<CampiComuni> c = comuni(entry);
    if (!c)
        return std::nullopt;
    return PartnerConto{c->nome, testo(entry.toMap(), u"tipo"), c->descrizione, c->url, c->nota, c->ordine};
}

std::optional<PartnerInvestimento> PartnerInvestimento::fromMap(const Value& entry)
{
    const std::optional<CampiComuni> c = comuni(entry);
    if (!c)
        return std::nullopt;
    return PartnerInvestimento{c->nome, c->descrizione, c->url, c->nota, c->ordine};
}

PartnerContiService& PartnerContiService::instance()
{
    static PartnerContiService service;
    return service;
}

// Built at each call because the links come from the current configuration; `ordine` is given in
// the order shown, as this list doesn't pass through the sort.
QList<PartnerConto> PartnerContiService::predefiniti()
{
    const PartnerLinks l = PartnerLinks::current();
    return {
        PartnerConto{QStringLiteral("Finom"), QStringLiteral("Conto business"),
                     QStringLiteral("Conto aziendale con IBAN, carte fisiche e virtuali e fatturazione elettronica. "
                                    "Apertura in meno di 24 ore."),
                     l.finom, QStringLiteral("Prova gratis 1 mese"), 1},
        PartnerConto{QStringLiteral("Qonto"), QStringLiteral("Conto business"),
                     QStringLiteral("Conto business per professionisti e imprese: pagamenti, carte e gestione spese in "
                                    "un'unica app."),
                     l.qonto, std::nullopt, 2},
        PartnerConto{QStringLiteral("Axerve"), QStringLiteral("POS / pagamenti"),
                     QStringLiteral("Accetta pagamenti con carta: POS e link di pagamento, soluzione italiana del "
                                    "Gruppo Sella."),
                     l.axerve, std::nullopt, 3},
    };
}

QCoro::Task<QList<PartnerConto>> PartnerContiService::leggi()
{
    if (!m_caricati) {
        QList<PartnerConto> out;
        try {
            // Built-in offers stand in for an absent document, one without usable entries, or a
            // failed read. A document switched off is the exception: the list stays empty, so the
            // offers can be hidden on purpose.
            const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(
                QStringLiteral("app_config/partner_conti"));
            if (!doc)
                out = predefiniti();
            else if (!spento(*doc)) {
                out = voci<PartnerConto>(*doc);
                if (out.isEmpty())
                    out = predefiniti();
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[partner] business offers not read:" << errorText(e);
            out = predefiniti();
        }
        // Whatever the outcome, the fallback included, it is kept and later calls skip the read.
        m_caricati = out;
    }
    co_return QList<PartnerConto>(*m_caricati);
}

PartnerService& PartnerService::instance()
{
    static PartnerService service;
    return service;
}

QCoro::Task<QList<PartnerInvestimento>> PartnerService::leggi()
{
    if (!m_caricati) {
        QList<PartnerInvestimento> out;
        try {
            const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(
                QStringLiteral("app_config/partner_investimenti"));
            // An absent or switched-off document leaves the list empty, as there are no built-in
            // investment partners to show.
            if (doc && !spento(*doc))
                out = voci<PartnerInvestimento>(*doc);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[partner] investment partners not read:" << errorText(e);
            out.clear();
        }
        m_caricati = out;
    }
    co_return QList<PartnerInvestimento>(*m_caricati);
}
