// Completion of ClientiService from the business register.
#include "services/anagrafica/clienti_service.h"

#include "core/errors.h"
#include "core/rules/codice_destinatario.h"
#include "services/anagrafica/company_service.h"

#include <QDebug>

namespace {

// Absent and blank text both come back as the empty string, so callers need only test isEmpty().
QString pulito(const std::optional<QString>& t)
{
    return t ? t->trimmed() : QString();
}

// The register's value only where the registry has nothing.
QString riempi(const QString& salvato, const QString& registro)
{
    // A stored value with any text wins and is returned exactly as saved, spaces included; only a
    // value taken from the register is trimmed.
    return salvato.trimmed().isEmpty() && !registro.trimmed().isEmpty() ? registro.trimmed() : salvato;
}

std::optional<QString> riempi(const std::optional<QString>& salvato, const std::optional<QString>& registro)
{
    // Same rule for optional fields: stored " " with register "20100" gives "20100". When both are
    // blank the stored value stays as it was, so none doesn't turn into an empty string.
    if (pulito(salvato).isEmpty() && !pulito(registro).isEmpty())
        return pulito(registro);
    return salvato;
}

} // namespace

QList<ClienteAnagrafica> ClientiService::daCompletare(const QList<ClienteAnagrafica>& registro)
{
    QList<ClienteAnagrafica> out;
    for (const ClienteAnagrafica& c : registro)
        if (!pulito(c.piva).isEmpty() && pulito(c.pec).isEmpty())
            out.append(c);
    return out;
}

ClienteAnagrafica ClientiService::completato(const ClienteAnagrafica& c, const CompanyResult& r)
{
    // Starting from a copy keeps the id and the fields not filled below, so saving the result
    // updates the same client.
    ClienteAnagrafica nuovo = c;
    nuovo.codiceFiscale = riempi(c.codiceFiscale, r.codiceFiscale);
    nuovo.pec = riempi(c.pec, r.pec);
    nuovo.indirizzo = riempi(c.indirizzo, r.indirizzo);
    nuovo.cap = riempi(c.cap, r.cap);
    nuovo.comune = riempi(c.comune, r.comune);
    nuovo.provincia = riempi(c.provincia, r.provincia);
    // CodiceDestinatario::daCompletare decides whether the code may be replaced, not mere
    // blankness, so riempi doesn't fit here.
    if (CodiceDestinatario::daCompletare(c.codiceDestinatario) && !pulito(r.sdiCode).isEmpty())
        nuovo.codiceDestinatario = pulito(r.sdiCode);
    return nuovo;
}

QCoro::Task<EsitoCompletamento> ClientiService::completaDaRegistro(QList<ClienteAnagrafica> candidati)
{
    EsitoCompletamento esito;
    for (const ClienteAnagrafica& c : candidati) {
        // The try sits inside the loop so that one client's failed lookup or write is counted and
        // the run goes on to the next.
        try {
            const std::optional<CompanyResult> r = co_await CompanyService::instance().perPiva(pulito(c.piva));
            if (!r) {
                ++esito.nonTrovati;
                continue;
            }
            const ClienteAnagrafica nuovo = completato(c, *r);
            co_await salvaCliente(nuovo);
            // Counted only after the write has returned: if salvaCliente throws, the client goes
            // to nonTrovati instead.
            ++esito.aggiornati;
            if (!pulito(nuovo.pec).isEmpty())
                ++esito.pecTrovate;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[anagrafica] completamento di un cliente non riuscito:" << errorText(e);
            ++esito.nonTrovati;
        }
    }
    co_return esito;
}
