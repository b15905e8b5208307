#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One of the built-in billable activities; the profile's oggettoSociale lists their ids.
struct AttivitaFatturabile
{
    QString id;
    QString nome;
    QString ateco;
    QString settore;
    QStringList prefissi;
    QStringList parole;
};

struct EsitoFatturabilita
{
    bool ok = true;
    std::optional<QString> messaggio; // only when not ok
};

struct DeduzioneOggettoSociale
{
    QStringList ids;         // in catalogue order
    QStringList codiciLetti; // as written, without repeats, in the order found
    QStringList campiRicevuti;
    bool daDescrizione = false;

    bool vuota() const { return ids.isEmpty(); }
};

// Plain functions over the built-in catalogue.
namespace OggettoSocialeService {

const QList<AttivitaFatturabile>& catalogoCompleto();
QList<AttivitaFatturabile> attivitaSelezionabili(const QStringList& marcate);
QList<AttivitaFatturabile> attivitaAmmesse(const QStringList& marcate);
std::optional<AttivitaFatturabile> attivitaById(const QString& id);
EsitoFatturabilita verifica(const QString& attivitaId, const QStringList& marcate);
DeduzioneOggettoSociale deduci(const QStringList& campi, const QStringList& testiAteco, const QStringList& descrizioni);
DeduzioneOggettoSociale deduciDaVisura(const ValueMap& dati);

// Lower case with the accented vowels and ç folded.
QString piatto(const QString& s);
// piatto, then every run of characters other than a-z and 0-9 as one blank, trimmed.
QString testoPiatto(const QString& s);

} // namespace OggettoSocialeService
