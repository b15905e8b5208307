#pragma once

#include "core/errors.h"
#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class XmlTree;

// A body the reader refuses (unreadable date, missing document type).
class FatturaXmlError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("FatturaXmlError"); }
};

// One FatturaElettronicaBody read into the invoice payload's keys.
struct FatturaXml
{
    ValueMap payload;
};

// Turns the file of an electronic invoice (plain XML, signed .p7m in DER or
// base64, a ZIP holding one of them) into the invoice payload, for showing
// only: no signature check, no schema validation, no state.
// What reading a file gave: the document's text when one was found, its payload,
// or why it cannot be shown, in one sentence for the user.
struct LetturaFattura
{
    std::optional<QString> xml;
    std::optional<ValueMap> payload;
    QString motivo; // set when payload is empty
};

class FatturaXmlReader
{
public:
    static FatturaXmlReader& instance();

    // The first FatturaPA document found in the bytes.
    std::optional<QString> xmlDaBytes(const QByteArray& bytes) const;
    // The payload of the first body; nothing when the text cannot be read.
    std::optional<ValueMap> payloadDaXml(const QString& xml) const;
    // Both steps at once, with the reason when the file cannot be shown.
    LetturaFattura leggi(const QByteArray& bytes) const;

    static std::optional<QString> estraiXml(const QByteArray& bytes);
    // Why `estraiXml` found nothing in these bytes.
    static QString motivoIlleggibile(const QByteArray& bytes);
    static std::optional<QString> ritagliaFattura(const QString& text);
    // Throws FatturaXmlError on a body it rejects.
    static QList<FatturaXml> parseFattura(const XmlTree& doc);
    static std::optional<double> toNum(const std::optional<QString>& text);
    static std::optional<QDate> parseData(const std::optional<QString>& text);

private:
    FatturaXmlReader() = default;
};
