#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// A business-account or card-payment offer.
struct PartnerConto
{
    QString nome;
    QString tipo;
    QString descrizione;
    QString url;
    std::optional<QString> nota;
    qint64 ordine = 0;

    // None for an entry that is not a map, lacks `nome` or `url`, or is switched off;
    // an `ordine` that is not a number throws.
    static std::optional<PartnerConto> fromMap(const Value& entry);
};

// An investment partner.
struct PartnerInvestimento
{
    QString nome;
    QString descrizione;
    QString url;
    std::optional<QString> nota;
    qint64 ordine = 0;

    static std::optional<PartnerInvestimento> fromMap(const Value& entry);
};

// app_config/partner_conti, read once per run; the built-in offers when it gives none.
class PartnerContiService
{
public:
    static PartnerContiService& instance();
    QCoro::Task<QList<PartnerConto>> leggi();
    static QList<PartnerConto> predefiniti();
    // Forgets the list read, so the next leggi reads again (tests only).
    void dimentica() { m_caricati.reset(); }

private:
    PartnerContiService() = default;
    std::optional<QList<PartnerConto>> m_caricati;
};

// app_config/partner_investimenti, read once per run; none when it gives none.
class PartnerService
{
public:
    static PartnerService& instance();
    QCoro::Task<QList<PartnerInvestimento>> leggi();
    void dimentica() { m_caricati.reset(); }

private:
    PartnerService() = default;
    std::optional<QList<PartnerInvestimento>> m_caricati;
};
