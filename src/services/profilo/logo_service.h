#pragma once

#include "core/errors.h"
#include "core/models/logo_aziendale.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

// A logo that cannot be prepared or stored; the message is for the user.
class LogoException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    const QString& messaggio() const { return message(); }
    QString typeName() const override { return QStringLiteral("LogoException"); }
    QString toString() const override { return message(); }
};

// The company logo on the documents: prepared from any picture, stored in
// users/{uid}/meta/logo, cached per user, given to the invoice PDF only for
// the user's own company.
class LogoService
{
public:
    static constexpr qint64 kMaxFileBytes = 15 * 1024 * 1024; // what the card accepts
    static constexpr int kMaxLato = 1800;                     // decoded at most this size
    static constexpr int kMaxPngBytes = 460800;               // 450 KiB
    static constexpr int kMinLarghezza = 80;
    static constexpr int kMinAltezza = 30;
    // Beyond these the picture is refused before it is decoded.
    static constexpr int kLatoAssurdo = 30000;
    static constexpr qint64 kPixelAssurdi = 60'000'000; // about Qt's own decoding budget

    static LogoService& instance();

    // The card's check of a picked file, before anything is read: the message, or none.
    static std::optional<QString> fileTroppoGrande(qint64 bytes);

    QCoro::Task<LogoAziendale> prepara(QByteArray bytes);
    // The pipeline with another size budget for the PNG (the rule of the five renderings).
    static LogoAziendale preparaCon(const QByteArray& bytes, int maxPngBytes);
    QCoro::Task<LogoAziendale> salva(QByteArray bytes);
    QCoro::Task<std::optional<LogoAziendale>> leggi();
    QCoro::Task<> rimuovi();
    QCoro::Task<std::optional<LogoAziendale>> perCedente(QString pivaCedente);

    static QString path(const QString& uid) { return QStringLiteral("users/") + uid + QStringLiteral("/meta/logo"); }
    // Forget both caches (tests, and a user who signs in again on the same run keeps working).
    void dimentica();

private:
    LogoService() = default;

    std::optional<QString> m_logoUid;
    std::optional<LogoAziendale> m_logo;
    bool m_logoValido = false;
    std::optional<QString> m_cedenteUid;
    std::optional<QString> m_cedenteCifre;
};
