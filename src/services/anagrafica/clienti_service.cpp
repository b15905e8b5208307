/*
 * Streams, saves, deletes and looks up client records, and turns an invoice's customer into a
 * record ready to save. Lists and lookups query through AnnoTenuto, with RecordTenuti between it
 * and the live streams, while saves and deletes go to the document store at the path from
 * clientiPath. An invoice passes through preparaUpsertCliente, which matches and merges without
 * writing, then salvaCliente, which updates by id or hands a record without one to creaCliente.
 * The email, PEC and phone readers share one match, cercaCliente.
 */
#include "services/anagrafica/clienti_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_stream.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/scritti_funzione.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/utente_corrente.h"

#include <QRandomGenerator>

namespace {

const QString kClienti = QStringLiteral("clienti_anagrafica");
// Where the import from Fatture in Cloud writes.
const QStringList kScritteDaImport{kClienti};

QString clientiPath(const QString& uid)
{
    return UtenteCorrente::percorso(uid, kClienti);
}

// Blank text becomes none, so a test such as "if (const auto p = pulito(x))" means that there is
// usable text, already trimmed.
std::optional<QString> pulito(const std::optional<QString>& t)
{
    if (!t || t->trimmed().isEmpty())
        return std::nullopt;
    return t->trimmed();
}

// Built outside the coroutines: g++ 12 miscompiles braced lists there.
QList<RestWhere> uguale(const QString& campo, const QString& valore)
{
    return QList<RestWhere>{RestWhere{campo, QStringLiteral("=="), valore}};
}

std::optional<QString> campoPulito(const ValueMap& m, QStringView key)
{
    // Goes through the value's text form, so a field not stored as a string can still be read;
    // null and blank both give none.
    const Value v = m.value(key);
    return v.isNull() ? std::nullopt : pulito(v.textForm());
}

// The registry by name, each client read once.
QCoro::Task<QList<ClienteAnagrafica>> clientiPerNome()
{
    const QList<ValueMap> rows = co_await AnnoTenuto::instance().query(kClienti, {}, QStringLiteral("denominazione"),
                                                                       false);
    QList<ClienteAnagrafica> out;
    out.reserve(rows.size());
    // The document id travels inside the row under "id" and is handed to fromDoc separately.
    for (const ValueMap& row : rows)
        out << ClienteAnagrafica::fromDoc(row.value(u"id").toString(), row);
    co_return out;
}

QCoro::Task<int> contoClienti()
{
    QCoro::Task<QList<ValueMap>> lettura = AnnoTenuto::instance().query(kClienti);
    const QList<ValueMap> rows = co_await std::move(lettura);
    co_return int(rows.size());
}

} // namespace

ClientiService& ClientiService::instance()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even with several threads.
    static ClientiService service;
    return service;
}

std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> ClientiService::watchClienti()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        return LiveStream<QList<ClienteAnagrafica>>::once({});
    // The path is fixed here, when the stream is made: a caller that wants another user's clients
    // after a new sign-in must ask for a new stream.
    const QString path = clientiPath(*u);
    // The lambda captures nothing on purpose of lifetime: captures of a coroutine lambda live in
    // the lambda object, not in the coroutine's frame, and could be gone when it resumes.
    return restStream<QList<ClienteAnagrafica>>({path}, []() -> QCoro::Task<QList<ClienteAnagrafica>> {
        co_return co_await RecordTenuti::di<QList<ClienteAnagrafica>>(kClienti, QStringLiteral("clienti per nome"),
                                                                      &clientiPerNome);
    });
}

std::unique_ptr<LiveStream<int>> ClientiService::watchConto()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        return LiveStream<int>::once(0);
    return restStream<int>({clientiPath(*u)}, []() -> QCoro::Task<int> {
        QCoro::Task<int> conto = RecordTenuti::di<int>(kClienti, QStringLiteral("clienti conto"), &contoClienti);
        co_return co_await std::move(conto);
    });
}

QCoro::Task<QString> ClientiService::salvaCliente(ClienteAnagrafica cliente)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    // Each pass through here draws a new id, so the caller should keep the returned one for later
    // saves of the same client.
    if (cliente.id.isEmpty())
        co_return co_await creaCliente(nuovoIdCliente(), std::move(cliente));
    ValueMap data = cliente.toMap();
    // The update writes updatedAt only; createdAt is set in creaCliente, so the two stamps stay
    // distinct.
    data.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(clientiPath(*u) + u'/' + cliente.id, data, true);
    co_return cliente.id;
}

QCoro::Task<QString> ClientiService::creaCliente(QString id, ClienteAnagrafica cliente)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    ValueMap data = cliente.toMap();
    data.append(QStringLiteral("createdAt"), RestServerTime{});
    // The id argument names the document, not cliente.id, which is empty when salvaCliente comes
    // here.
    co_await RestBackend::instance().db().setDoc(clientiPath(*u) + u'/' + id, data, true);
    co_return id;
}

QString ClientiService::nuovoIdCliente()
{
    // The store's own shape of id: 20 letters and digits.
    static const QString alfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The characters hold no meaningful value until the loop has written all 20 of them.
    QString id(20, Qt::Uninitialized);
    // The alphabet has 26 + 26 + 10 = 62 characters and bounded(62) gives 0 to 61, so at() stays
    // in range. Nothing checks the store for the id: uniqueness rests on there being 62^20
    // possible ids, about 7 × 10^35.
    for (QChar& c : id)
        c = alfabeto.at(QRandomGenerator::system()->bounded(int(alfabeto.size())));
    return id;
}

QCoro::Task<> ClientiService::eliminaCliente(QString id)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    co_await RestBackend::instance().db().deleteDoc(clientiPath(*u) + u'/' + id);
}

QCoro::Task<std::optional<std::pair<QString, ValueMap>>>
ClientiService::cercaCliente(std::optional<QString> piva, std::optional<QString> codiceFiscale)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return std::nullopt;
    QList<RestWhere> filtro;
    // The VAT number decides alone when it has text; the tax code is used only when the VAT number
    // is blank. It is not a second attempt: a VAT number that matches nothing gives none even if
    // the tax code would have matched.
    if (const auto p = pulito(piva))
        filtro = uguale(QStringLiteral("piva"), *p);
    else if (const auto cf = pulito(codiceFiscale))
        filtro = uguale(QStringLiteral("codiceFiscale"), *cf);
    else
        co_return std::nullopt;
    // Only the first row is used, so with several records under the same number the caller gets
    // one of them, in no order set here.
    const QList<ValueMap> rows = co_await AnnoTenuto::instance().query(kClienti, filtro, std::nullopt, false, 1);
    if (rows.isEmpty())
        co_return std::nullopt;
    // The whole row goes back with its id, letting each reader pick its own field without another
    // query.
    co_return std::make_pair(rows.first().value(u"id").toString(), rows.first());
}

QCoro::Task<std::optional<QString>> ClientiService::emailCliente(std::optional<QString> codiceFiscale,
                                                                 std::optional<QString> piva)
{
    // cercaCliente takes the VAT number first, the reverse of this method's parameters. Both have
    // the same type, so a swap would compile and search the wrong fields.
    const auto trovato = co_await cercaCliente(piva, codiceFiscale);
    if (!trovato)
        co_return std::nullopt;
    // The ordinary email comes first and the PEC stands in when it is blank, so the address
    // returned may be a certified one.
    if (const auto email = campoPulito(trovato->second, u"email"))
        co_return email;
    co_return campoPulito(trovato->second, u"pec");
}

QCoro::Task<std::optional<QString>> ClientiService::pecCliente(std::optional<QString> codiceFiscale,
                                                               std::optional<QString> piva)
{
    const auto trovato = co_await cercaCliente(piva, codiceFiscale);
    // No client and a client without a PEC give the same answer, none.
    co_return trovato ? campoPulito(trovato->second, u"pec") : std::nullopt;
}

QCoro::Task<std::optional<QString>> ClientiService::telefonoCliente(std::optional<QString> codiceFiscale,
                                                                    std::optional<QString> piva)
{
    const auto trovato = co_await cercaCliente(piva, codiceFiscale);
    co_return trovato ? campoPulito(trovato->second, u"telefono") : std::nullopt;
}

QCoro::Task<std::optional<ClienteAnagrafica>> ClientiService::preparaUpsertCliente(ClienteFattura c)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    // The trimmed name serves the check and the search; the record below keeps the name as the
    // invoice has it.
    const QString nome = c.denominazione.trimmed();
    if (!u || nome.isEmpty())
        co_return std::nullopt;
    // The filter starts on the name and is replaced by the VAT number or, failing that, the tax
    // code. The name therefore matters only when both are blank, and a number without a match
    // leads to a new client rather than to a match by name.
    QList<RestWhere> filtro = uguale(QStringLiteral("denominazione"), nome);
    if (const auto p = pulito(c.piva))
        filtro = uguale(QStringLiteral("piva"), *p);
    else if (const auto cf = pulito(c.codiceFiscale))
        filtro = uguale(QStringLiteral("codiceFiscale"), *cf);
    const QList<ValueMap> rows = co_await AnnoTenuto::instance().query(kClienti, filtro, std::nullopt, false, 1);
    // An empty id is what later makes salvaCliente create a client instead of updating one.
    const QString id = rows.isEmpty() ? QString() : rows.first().value(u"id").toString();
    // With no match this is an empty map, so tieni finds nothing to fall back on and the same code
    // serves new clients.
    const ValueMap stored = rows.isEmpty() ? ValueMap() : rows.first();

    // The invoice's value when it has one, else what the registry already holds.
    auto tieni = [&](QStringView key, const std::optional<QString>& nuovo) -> std::optional<QString> {
        // For example, an invoice CAP of " 20100 " gives "20100" whatever is stored, while a blank
        // one gives the stored CAP.
        if (const auto v = pulito(nuovo))
            return v;
        return campoPulito(stored, key);
    };
    ClienteAnagrafica m;
    m.id = id;
    m.denominazione = c.denominazione;
    // A VAT number or tax code left blank on an invoice says nothing about the client: keep the stored one.
    m.piva = tieni(u"piva", c.piva);
    m.codiceFiscale = tieni(u"codiceFiscale", c.codiceFiscale);
    m.nazione = c.nazione;
    m.codiceDestinatario = c.codiceDestinatario;
    // The address parts are plain strings in the record, so none from both sides ends as empty
    // text.
    m.indirizzo = tieni(u"indirizzo", c.indirizzo).value_or(QString());
    m.cap = tieni(u"cap", c.cap).value_or(QString());
    m.comune = tieni(u"comune", c.comune).value_or(QString());
    m.provincia = tieni(u"provincia", c.provincia).value_or(QString());
    m.pec = tieni(u"pec", c.pec);
    // Passing none as the new value always selects the stored one: email and phone are not taken
    // from the invoice, and are carried over so that the record to save still has them.
    m.email = tieni(u"email", std::nullopt);
    m.telefono = tieni(u"telefono", std::nullopt);
    // A stored origin survives the merge; "manuale" is given to new clients and to records with no
    // origin.
    const Value fonte = stored.value(u"fonte");
    m.fonte = fonte.isNull() ? QStringLiteral("manuale") : fonte.textForm();
    co_return m;
}

QCoro::Task<> ClientiService::upsertDaFattura(ClienteFattura cliente)
{
    const auto pronto = co_await preparaUpsertCliente(std::move(cliente));
    // None means signed out or a customer without a name: the update is then skipped silently,
    // where calling salvaCliente signed out would throw.
    if (pronto)
        co_await salvaCliente(*pronto);
}

QCoro::Task<int> ClientiService::importaDaFic()
{
    // The function writes the clients it brings itself, and names them; some
    // even when it fails, and then the next list reads the registry again.
    const Value answer = co_await ScrittiFunzione::chiama(QStringLiteral("ficImportClients"), kScritteDaImport);
    // The count can be read only from a map, so any other answer is raised as an error rather than
    // reported as zero clients imported.
    if (!answer.isMap())
        throw RestFunctionsException(QStringLiteral("ficImportClients: risposta non riconosciuta"), std::nullopt);
    co_return int(answer.toMap().value(u"importati").toInt(0));
}
