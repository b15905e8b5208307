/*
 * Turns one stored record into the texts and visibility flags of its list card and its detail. The
 * instance methods read the map held since construction, mostly through testo(), and derive kind
 * and conversion state anew on each call, so nothing is cached. Titles build on tipo(), and the
 * action flags combine convertito() with the caller's sparito. The static signature helpers work
 * on a state string passed in, with tono() as the shared reading of it.
 */
#include "core/fatture/vista_documento.h"

namespace {

const QString kProforma = QStringLiteral("proforma");
const QString kPreventivo = QStringLiteral("preventivo");
const QString kNonTrasmessa = QStringLiteral("fattura_non_trasmessa");

// Null, map and list values become an empty string, so callers need a single emptiness test. Other
// values go through textForm(), so a number need not be stored as text.
QString testoDi(const Value& v)
{
    return v.isNull() || v.isMap() || v.isList() ? QString() : v.textForm();
}

} // namespace

// The current time is taken once, so every date fallback of this object agrees.
VistaDocumento::VistaDocumento(ValueMap documento, const QDateTime& adesso)
    : m_doc(std::move(documento)), m_adesso(adesso)
{}

QString VistaDocumento::tipoDi(const ValueMap& documento)
{
    const QString t = testoDi(documento.value(u"tipo"));
    return t.isEmpty() ? kProforma : t;
}

// Compares the kind after its default: a record without "tipo" matches a list that contains
// "proforma".
bool VistaDocumento::traTipi(const ValueMap& documento, const QStringList& tipi)
{
    return tipi.contains(tipoDi(documento));
}

QString VistaDocumento::testo(QStringView chiave) const
{
    return testoDi(m_doc.value(chiave));
}

QString VistaDocumento::id() const
{
    return testo(u"id");
}

QString VistaDocumento::numero() const
{
    return testo(u"numero");
}

QString VistaDocumento::clienteNome() const
{
    return testo(u"clienteNome");
}

QString VistaDocumento::fatturaNumero() const
{
    return testo(u"fatturaNumero");
}

QDateTime VistaDocumento::data() const
{
    const Value v = m_doc.value(u"data");
    return v.isTimestamp() || v.isDateTime() ? v.toDateTime() : m_adesso;
}

double VistaDocumento::totale() const
{
    return m_doc.value(u"totale").toDouble(0);
}

bool VistaDocumento::nonTrasmessa() const
{
    return tipo() == kNonTrasmessa;
}

bool VistaDocumento::convertito() const
{
    return testo(u"stato") == u"convertito";
}

// Tells a missing or non-map payload from an empty map: the latter still has a value and so still
// allows editing.
std::optional<ValueMap> VistaDocumento::payload() const
{
    const Value v = m_doc.value(u"payload");
    if (!v.isMap())
        return std::nullopt;
    return v.toMap();
}

QString VistaDocumento::titolo() const
{
    if (nonTrasmessa())
        return QStringLiteral("Fattura");
    // A kind other than the known ones is titled "Proforma" too, while tipo() keeps returning the
    // stored text.
    return tipo() == kPreventivo ? QStringLiteral("Preventivo") : QStringLiteral("Proforma");
}

QString VistaDocumento::titoloPdf() const
{
    return titolo().toUpper();
}

QString VistaDocumento::intestazione() const
{
    return titolo() + QStringLiteral(" n. ") + numero();
}

QString VistaDocumento::rigaCard() const
{
    const QString n = numero();
    return titolo() + QStringLiteral(" n. ") + (n.isEmpty() ? QStringLiteral("-") : n) + QStringLiteral(" · ") +
           clienteNome();
}

QString VistaDocumento::rigaDataCard() const
{
    // The card reads only a stored timestamp; anything else shows today.
    const Value v = m_doc.value(u"data");
    const QDateTime quando = v.isTimestamp() ? v.toDateTime() : m_adesso;
    QString riga = quando.toString(QStringLiteral("dd/MM/yyyy"));
    if (convertito())
        riga += QStringLiteral(" · convertito");
    return riga;
}

QString VistaDocumento::rigaData() const
{
    return QStringLiteral("del ") + data().toString(QStringLiteral("dd/MM/yyyy"));
}

QString VistaDocumento::badgeConvertito() const
{
    return QStringLiteral("Convertito → fatt. ") + fatturaNumero();
}

bool VistaDocumento::mostraModifica(bool sparito) const
{
    // Editing a record that is gone would write a stub of it back.
    return !convertito() && !sparito && payload().has_value();
}

// Takes no sparito, unlike its neighbours: only conversion hides the deletion.
bool VistaDocumento::mostraElimina() const
{
    return !convertito();
}

bool VistaDocumento::mostraTrasforma(bool sparito) const
{
    // A converted or vanished document has already become an e-invoice: never a second one.
    return !convertito() && !sparito;
}

bool VistaDocumento::mostraBloccoFirma(bool sparito) const
{
    // These cases come before the conversion test, so a vanished record hides the block even if a
    // signature was given.
    if (nonTrasmessa() || sparito || !payload())
        return false;
    // Once converted there is nothing left to ask for, but a signature given stays on record.
    if (convertito()) {
        // The signature is a nested map, checked before it is read. For a converted record
        // "firmato" shows the box, while "in_attesa", "fallito" or no map hides it.
        const Value& firma = m_doc.value(u"firma");
        return firma.isMap() && tono(firma.toMap().value(u"stato").toString()) == ToniFirma::firmato;
    }
    return true;
}

QString VistaDocumento::domandaElimina() const
{
    return QStringLiteral("Elimino ") + titolo().toLower() + QStringLiteral(" n. ") + numero() + u'?';
}

QString VistaDocumento::faiFirmare() const
{
    // The masculine article suits "preventivo" and "proforma"; "fattura" does not come up where
    // mostraBloccoFirma() governs, as it excludes that kind.
    return QStringLiteral("Fai firmare il ") + titolo().toLower() + QStringLiteral(" al cliente");
}

QString VistaDocumento::nota() const
{
    if (nonTrasmessa())
        return QStringLiteral("Fattura non trasmessa allo SdI. Trasformandola verrà emessa una fattura elettronica "
                              "con la numerazione delle fatture, e questa copia verrà eliminata per non avere lo "
                              "stesso documento due volte.");
    return QStringLiteral("Documento non fiscale: non è stato inviato allo SdI. La conversione crea una fattura "
                          "elettronica con gli stessi dati, e questo documento resta in archivio.");
}

QString VistaDocumento::testoInvio(bool firmaInAttesa)
{
    return firmaInAttesa ? QStringLiteral("Manda il link da firmare") : QStringLiteral("Invia al cliente");
}

// Any state other than the two tested, empty included, counts as waiting, so an unknown value
// never passes for a signature.
ToniFirma VistaDocumento::tono(const QString& stato)
{
    if (stato == u"firmato")
        return ToniFirma::firmato;
    if (stato == u"fallito")
        return ToniFirma::fallito;
    return ToniFirma::attesa;
}

QString VistaDocumento::testoFirma(const QString& stato, const QString& destinatario,
                                   const std::optional<QDateTime>& firmatoIl)
{
    switch (tono(stato)) {
    case ToniFirma::firmato: {
        QString t = QStringLiteral("Firmato dal cliente");
        // The time is converted to local before formatting; without one the sentence is just
        // "Firmato dal cliente."
        if (firmatoIl)
            t += QStringLiteral(" il ") + firmatoIl->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        return t + u'.';
    }
    case ToniFirma::fallito:
        return QStringLiteral("La firma non è andata a buon fine. Puoi richiederla.");
    case ToniFirma::attesa:
        break;
    }
    QString t = QStringLiteral("In attesa della firma");
    if (!destinatario.isEmpty())
        t += QStringLiteral(" di ") + destinatario;
    return t + u'.';
}

bool VistaDocumento::mostraHaGiaFirmato(const QString& stato)
{
    // Tests the exact state instead of tono(), whose waiting result also covers unknown values:
    // those show the waiting text but not this action.
    return stato == u"in_attesa";
}

bool VistaDocumento::mostraLink(const QString& stato, const QString& link)
{
    // Needs both the waiting state and a link, so an empty link is not offered.
    return stato == u"in_attesa" && !link.isEmpty();
}

bool VistaDocumento::mostraRichiediDiNuovo(const QString& stato)
{
    return stato == u"fallito";
}
