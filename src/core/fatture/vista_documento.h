#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// How the e-signature box is tinted.
enum class ToniFirma { attesa, firmato, fallito };

// A record of `documenti` as its list card and its detail read it: the kind
// (absent counts as a proforma), the shown texts and which actions show.
// Unreadable values take the defaults; nothing here throws.
class VistaDocumento
{
public:
    explicit VistaDocumento(ValueMap documento, const QDateTime& adesso = QDateTime::currentDateTime());

    static QString tipoDi(const ValueMap& documento);
    static bool traTipi(const ValueMap& documento, const QStringList& tipi);

    const ValueMap& mappa() const { return m_doc; }
    QString id() const;
    QString tipo() const { return tipoDi(m_doc); }
    QString numero() const;
    QString clienteNome() const;
    QString fatturaNumero() const;
    // The stored date in local time, else the current one.
    QDateTime data() const;
    double totale() const;
    bool nonTrasmessa() const;
    bool convertito() const;
    std::optional<ValueMap> payload() const;

    QString titolo() const;       // "Fattura", "Preventivo", "Proforma"
    QString titoloPdf() const;    // the same in capitals
    QString intestazione() const; // "Proforma n. 12"

    // List card.
    QString rigaCard() const;     // "Preventivo n. 3 · Forno Rossi"
    QString rigaDataCard() const; // "05/03/2025 · convertito"

    // Detail. `sparito`: a reload found no record any more.
    QString rigaData() const; // "del 05/03/2025"
    QString badgeConvertito() const;
    bool mostraModifica(bool sparito = false) const;
    bool mostraElimina() const;
    bool mostraTrasforma(bool sparito = false) const;
    // The e-signature block; once converted, only the box of a signature given (no actions in it).
    bool mostraBloccoFirma(bool sparito = false) const;
    QString domandaElimina() const;
    QString faiFirmare() const;
    QString nota() const;

    static QString testoInvio(bool firmaInAttesa);
    static ToniFirma tono(const QString& stato);
    static QString testoFirma(const QString& stato, const QString& destinatario,
                              const std::optional<QDateTime>& firmatoIl);
    static bool mostraHaGiaFirmato(const QString& stato);
    static bool mostraLink(const QString& stato, const QString& link);
    static bool mostraRichiediDiNuovo(const QString& stato);

private:
    QString testo(QStringView chiave) const;

    ValueMap m_doc;
    QDateTime m_adesso;
};
