#pragma once

#include "core/errors.h"

#include <QString>
#include <QCoroTask>

// A number could not be reserved because other windows kept moving the counter.
class NumerazioneContesaException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("NumerazioneContesaException"); }
};

// The series counters, users/{uid}/meta/{serie}_{anno}: the number proposed,
// reserved and given back. Signed out, a reservation hands out the number asked
// for and writes nothing.
class NumerazioneService
{
public:
    static NumerazioneService& instance();

    QCoro::Task<qint64> prossimoNumeroProposto(int anno, QString serie);
    QCoro::Task<qint64> ultimoProgressivo(QString serie);
    QCoro::Task<qint64> riservaNumero(qint64 voluto, int anno, QString serie);
    // The same reservation, with the counter it replaced.
    struct Riserva
    {
        qint64 numero = 0;
        qint64 precedente = 0;
    };
    QCoro::Task<Riserva> riserva(qint64 voluto, int anno, QString serie);
    // Gives a reserved number back, if it is still the last one reserved: the
    // counter returns to what it was, and a number reserved since is never
    // touched. The counter as it stands afterwards.
    struct Restituzione
    {
        bool restituito = false;
        qint64 contatore = 0;
    };
    QCoro::Task<Restituzione> restituisciNumero(Riserva riserva, int anno, QString serie);
    QCoro::Task<> impostaProgressivo(qint64 numero, QString serie);

    static constexpr int kTentativiRiserva = 8;

private:
    NumerazioneService() = default;
    QCoro::Task<qint64> leggiProgressivo(QString uid, QString serie, int anno);
};
