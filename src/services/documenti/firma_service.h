#pragma once

#include "core/errors.h"
#include "core/models/payload_fattura.h"
#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <optional>

enum class LivelloFirma { semplice, avanzata };

// "semplice" or "avanzata", as the request carries it.
QString testoLivelloFirma(LivelloFirma livello);

// The signature state the backend keeps in a document's `firma` map.
class StatoFirma
{
public:
    // Nothing when the document's `firma` is missing or not a map: no signature was ever asked for.
    static std::optional<StatoFirma> da(const ValueMap& documento);

    const QString& stato() const { return m_stato; }
    const QString& link() const { return m_link; }
    const QString& destinatario() const { return m_destinatario; }
    const std::optional<QDateTime>& firmatoIl() const { return m_firmatoIl; }

    bool inAttesa() const { return m_stato == u"in_attesa"; }
    bool firmato() const { return m_stato == u"firmato"; }
    bool fallito() const { return m_stato == u"fallito"; }

private:
    QString m_stato;
    QString m_link;
    QString m_destinatario;
    std::optional<QDateTime> m_firmatoIl;
};

// The backend accepted the request; its link reaches the document's `firma` map.
struct FirmaAvviata
{};

// A signature request that did not start; `message` is shown to the user as it is.
class FirmaException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("FirmaException"); }
};

// The customer's e-signature of a proforma or quote, through the backend's signing functions.
class FirmaService
{
public:
    static FirmaService& instance();

    // Builds the document's PDF (not fiscal, not transmitted) and asks the backend to
    // send it for signature. A PDF failure reaches the caller unchanged; every
    // other failure becomes a FirmaException "Firma non avviata: …".
    QCoro::Task<FirmaAvviata> chiediFirma(QString documentoId, QString titolo, PayloadFattura payload,
                                          LivelloFirma livello, QString nome,
                                          std::optional<QString> email = std::nullopt,
                                          std::optional<QString> cellulare = std::nullopt);
    // True when the backend changed the document's signature state (reload the document to see it).
    // Failures reach the caller unchanged.
    QCoro::Task<bool> aggiornaStato(QString documentoId);

    // The request map chiediFirma sends, PDF bytes given.
    static ValueMap richiesta(const QString& documentoId, const QString& titolo, LivelloFirma livello,
                              const QByteArray& pdf, const std::optional<QString>& email,
                              const std::optional<QString>& cellulare, const QString& nome);

private:
    FirmaService() = default;
};
