#pragma once

#include "core/models/payload_fattura.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QCoroTask>

#include <optional>

// The invoice PDF: built from the payload, the issuer's logo and the
// application's fonts and icon; saved through the save step or e-mailed by the backend.
class FatturaPdfService
{
public:
    static FatturaPdfService& instance();

    // The folder holding fonts/ and icon/; by default data/ beside the program.
    static void setCartellaDati(const QString& cartella);
    static QString cartellaDati();

    QCoro::Task<QByteArray> genera(PayloadFattura payload, QString titolo, bool fiscale = true, QString stato = {},
                                   bool trasmessa = true);
    QCoro::Task<std::optional<QString>> generaEcondividi(PayloadFattura payload, QString titolo, bool fiscale = true,
                                                         QString stato = {}, bool trasmessa = true);
    QCoro::Task<> inviaEmail(PayloadFattura payload, QString titolo, QString destinatario, bool fiscale, QString stato,
                             bool trasmessa, QString linkFirma);

    // The e-mail request inviaEmail sends, PDF bytes given.
    static ValueMap richiestaEmail(const PayloadFattura& payload, const QString& titolo, const QString& destinatario,
                                   bool fiscale, const QString& stato, bool trasmessa, const QString& linkFirma,
                                   const QByteArray& pdf);
    // "FATTURA_12_A.pdf": the title's blanks and the number made safe for a file name.
    static QString nomeFilePdf(const QString& titolo, const PayloadFattura& payload);
    static QString numeroDi(const PayloadFattura& payload);

    // The intermediary's stored answer as a payload; nothing without lines and tax summary.
    static std::optional<PayloadFattura> payloadDaRisposta(const ValueMap& risposta,
                                                           const std::optional<QString>& clienteNome, const QDate& data,
                                                           const std::optional<QString>& numero);
    static ValueMap cedenteDaSender(const Value& sender);

private:
    FatturaPdfService() = default;
};
