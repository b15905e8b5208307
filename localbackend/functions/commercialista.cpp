/*
 * Links a client to an accountant through an invitation and a shared chat, and closes that link
 * again. One call makes a token, another claims it, creating the chat, the link row and the copies
 * in both user documents, and a third ends the link while the client keeps the chat. The link
 * table decides who is linked; the user documents are written from it and never consulted for
 * permission. The two table helpers create and migrate their tables on first use, so they must run
 * before any query on them.
 */
#include "localbackend/functions/commercialista.h"

#include "localbackend/account_store.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/notifiche.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/rfc3339.h"
#include "localbackend/server_clock.h"

#include <QDebug>

namespace {

// The token is appended directly to both bases, so each must keep its final slash.
const QString kLinkBase = QStringLiteral("https://brivana.app/invito/");
const QString kDeepLinkBase = QStringLiteral("brivana://invito/");
// Seven days, 604800 seconds.
constexpr qint64 kDurataPredefinita = 7 * 24 * 3600;

// How long an invitation lasts, in seconds; the environment may shorten it.
qint64 durataInvito()
{
    bool ok = false;
    const qint64 s = qEnvironmentVariable("BRIVANA_INVITO_DURATA_SECONDI").toLongLong(&ok);
    // Unset, unreadable or negative values fall back to the default. Zero is accepted and makes an
    // invitation that has already expired when it is claimed, since claim compares with >=.
    return ok && s >= 0 ? s : kDurataPredefinita;
}

// Because this never returns, callers can use a row or an optional right after a failed check
// without an else branch.
[[noreturn]] void errore(const char* status, const QString& messaggio)
{
    throw FunctionError(QString::fromLatin1(status), messaggio);
}

// Invitations keep only a digest of their token, as page and refresh tokens do.
// A table of clear tokens left by an older run is carried over hashed.
void tabellaInviti(Database& db)
{
    // A NULL claimed_by marks an invitation nobody has used yet.
    db.exec("CREATE TABLE IF NOT EXISTS brivana_invite_digests (digest TEXT PRIMARY KEY, inviter TEXT NOT NULL, "
            "invitee_name TEXT NOT NULL, invitee_email TEXT NOT NULL, expires_micros INTEGER NOT NULL, "
            "claimed_by TEXT)");
    Statement vecchia = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'brivana_invites'");
    if (!vecchia.step())
        return;
    Statement righe = db.prepare("SELECT token, inviter, invitee_name, invitee_email, expires_micros, claimed_by "
                                 "FROM brivana_invites");
    while (righe.step()) {
        // OR IGNORE keeps a row whose digest is already in the new table instead of failing on the
        // primary key.
        Statement ins = db.prepare("INSERT OR IGNORE INTO brivana_invite_digests (digest, inviter, invitee_name, "
                                   "invitee_email, expires_micros, claimed_by) VALUES (?, ?, ?, ?, ?, ?)");
        // This must stay the same hash as digestInvito, or links handed out before the change
        // could no longer be claimed.
        ins.bind(1, QString::fromLatin1(Crypto::sha256(righe.text(0).toUtf8()).toHex()))
            .bind(2, righe.text(1))
            .bind(3, righe.text(2))
            .bind(4, righe.text(3))
            .bind(5, righe.integer(4));
        // NULL is carried over as NULL, so an unused invitation does not turn into a claimed one.
        if (righe.isNull(5))
            ins.bindNull(6);
        else
            ins.bind(6, righe.text(5));
        ins.run();
    }
    db.exec("DROP TABLE brivana_invites");
}

QString digestInvito(const QString& token)
{
    // The digest has no salt: one token always gives the same 64 hex characters, which lets claim
    // find its row by equality.
    return QString::fromLatin1(Crypto::sha256(token.toUtf8()).toHex());
}

// Who is linked to whom, and through which chat, is known from this table only:
// the invitation and removal functions alone write it, while users/{uid} (which
// its owner may write) merely mirrors it for the screens. Chats made before the
// table existed are taken from their own documents, which only the backend writes.
void tabellaCollegamenti(FunctionContext& ctx)
{
    Database& db = ctx.documents.database();
    Statement esiste = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'brivana_links'");
    // The table's existence is the only sign that the chats were imported, so the import below
    // runs once and chats it skips are not looked at again.
    if (esiste.step())
        return;
    db.exec("CREATE TABLE brivana_links (dm_id TEXT PRIMARY KEY, cliente TEXT NOT NULL, "
            "commercialista TEXT NOT NULL, attivo INTEGER NOT NULL)");
    db.exec("CREATE INDEX brivana_links_cliente ON brivana_links (cliente, attivo)");
    db.exec("CREATE INDEX brivana_links_commercialista ON brivana_links (commercialista, attivo)");
    for (const StoredDocument& chat : ctx.documents.collection(QStringLiteral("brivana_dm"))) {
        const ValueMap f = TypedValue::mappaSemplice(chat.fields);
        const QString cliente = f.value(u"clienteUid").toString();
        const QString commercialista = f.value(u"commercialistaUid").toString();
        if (cliente.isEmpty() || commercialista.isEmpty())
            continue;
        bool attivo = false;
        // A link counts as live while the accountant is among the chat's members. rimuovi cuts the
        // members down to the client, so a closed chat is imported with attivo 0.
        for (const Value& m : f.value(u"members").toList())
            attivo = attivo || m.toString() == commercialista;
        // The document id is the second part of the path: "brivana_dm/abc" gives "abc".
        db.prepare("INSERT INTO brivana_links (dm_id, cliente, commercialista, attivo) VALUES (?, ?, ?, ?)")
            .bind(1, chat.path.section(u'/', 1, 1))
            .bind(2, cliente)
            .bind(3, commercialista)
            .bind(4, qint64(attivo ? 1 : 0))
            .run();
    }
}

// One row of the link table: the chat's id and the two uids. It does not say whether the link is
// live; that depends on the query that filled it.
struct Collegamento
{
    QString dmId;
    QString cliente;
    QString commercialista;
};

// The live link of a client, if any.
std::optional<Collegamento> collegamentoDelCliente(FunctionContext& ctx, const QString& cliente)
{
    tabellaCollegamenti(ctx);
    // One row is expected at most, because claim refuses a client who already has a live link.
    Statement st = ctx.documents.database().prepare(
        "SELECT dm_id, commercialista FROM brivana_links WHERE cliente = ? AND attivo = 1");
    st.bind(1, cliente);
    if (!st.step())
        return std::nullopt;
    return Collegamento{st.text(0), cliente, st.text(1)};
}

QString testoArg(const ValueMap& data, QStringView key)
{
    // A value of another type reads as empty, so the callers treat a number or a list like a
    // missing argument.
    const Value v = data.value(key);
    return v.isString() ? v.toString().trimmed() : QString();
}

// A user document as plain values, for reading its link fields.
ValueMap utente(FunctionContext& ctx, const QString& uid)
{
    // A missing document and one without fields both read as an empty map.
    const std::optional<StoredDocument> doc = ctx.documents.get(QStringLiteral("users/") + uid);
    return doc ? TypedValue::mappaSemplice(doc->fields) : ValueMap();
}

// Sets (or, for a null value, removes) top-level fields of users/{uid}, leaving the others as they are.
// Without `crea` a document not there is left so, not made.
void aggiornaUtente(FunctionContext& ctx, const QString& uid, const ValueMap& campi, bool crea = true)
{
    const QString path = QStringLiteral("users/") + uid;
    const qint64 now = ctx.clock.nowMicros();
    std::optional<StoredDocument> esistente = ctx.documents.get(path);
    if (!esistente && !crea)
        return;
    // A new document gets the current time as its creation time; an existing one keeps its own.
    StoredDocument doc = esistente.value_or(StoredDocument{path, {}, now, now});
    for (const auto& [k, v] : campi) {
        // Null is the signal to remove, so this function cannot store a null field.
        if (v.isNull())
            doc.fields.remove(k);
        else
            doc.fields.insert(k, TypedValue::tipizzato(v));
    }
    doc.updateMicros = now;
    // The whole document is written back, which is why it was read first: fields not named in
    // `campi` survive only through that copy.
    ctx.documents.put(doc);
}

// The account's display name, else `predefinito` when given, else its e-mail.
QString nomeDi(FunctionContext& ctx, const QString& uid, const QString& predefinito)
{
    const std::optional<Account> account = ctx.accounts.byUid(uid);
    if (account && !account->displayName.trimmed().isEmpty())
        return account->displayName.trimmed();
    // Without an account the fallback is returned even when empty, so callers who pass an empty
    // one must supply a last resort, as claim does with "Cliente".
    if (!predefinito.isEmpty() || !account)
        return predefinito;
    return account->email;
}

Value mint(FunctionContext& ctx, const ValueMap& data)
{
    const QString nome = testoArg(data, u"inviteeName");
    const QString email = testoArg(data, u"inviteeEmail");
    if (nome.isEmpty() || email.isEmpty())
        errore("INVALID_ARGUMENT", QStringLiteral("Servono nome ed email del commercialista."));
    // Only a live link blocks a new invitation. Several unused ones may exist side by side, and
    // claim checks the link again so that just one of them can lead to a live link.
    if (collegamentoDelCliente(ctx, ctx.uid))
        errore("FAILED_PRECONDITION",
               QStringLiteral("Hai già un commercialista collegato: rimuovilo prima di invitarne "
                              "un altro."));
    Database& db = ctx.documents.database();
    tabellaInviti(db);
    // 144 random bits: not to be guessed, short enough to paste.
    const QString token = QString::fromLatin1(Crypto::base64Url(Crypto::randomBytes(18)));
    // The clock counts microseconds: the default 604800 seconds add 604800000000.
    const qint64 scade = ctx.clock.nowMicros() + durataInvito() * 1000000;
    db.prepare("INSERT INTO brivana_invite_digests (digest, inviter, invitee_name, invitee_email, expires_micros) "
               "VALUES (?, ?, ?, ?, ?)")
        .bind(1, digestInvito(token))
        .bind(2, ctx.uid)
        .bind(3, nome)
        .bind(4, email)
        .bind(5, scade)
        .run();
    qInfo().noquote() << "[functions] mintBrivanaInvite: invitation made by" << ctx.uid;
    // The clear token leaves only in this reply. The table has its digest and the log line omits
    // it, so it cannot be shown again later.
    return ValueMap{{"token", token},
                    {"universalLink", QString(kLinkBase + token)},
                    {"deepLink", QString(kDeepLinkBase + token)},
                    {"expiresAt", Rfc3339::format(scade)}};
}

// Runs every check before the first write, so a refused claim leaves the invitation usable. The
// caller becomes the accountant and the inviter the client.
Value claim(FunctionContext& ctx, const ValueMap& data)
{
    const QString token = testoArg(data, u"token");
    Database& db = ctx.documents.database();
    tabellaInviti(db);
    Statement st = db.prepare("SELECT inviter, invitee_name, expires_micros, claimed_by FROM brivana_invite_digests "
                              "WHERE digest = ?");
    st.bind(1, digestInvito(token));
    // An empty token is turned away before the query is stepped, with the same answer as an
    // unknown one.
    if (token.isEmpty() || !st.step())
        errore("NOT_FOUND", QStringLiteral("Codice invito inesistente."));
    const QString cliente = st.text(0);
    const QString nomeInvitato = st.text(1);
    const qint64 scade = st.integer(2);
    const QString usatoDa = st.text(3);
    // Left by an account deleted before invitations went with it: claiming it would bring its user document back.
    if (!ctx.accounts.byUid(cliente))
        errore("NOT_FOUND", QStringLiteral("Codice invito inesistente."));
    if (cliente == ctx.uid)
        errore("FAILED_PRECONDITION", QStringLiteral("L'invito è stato generato da te."));
    // Tested before the expiry, so an invitation both used and expired is reported as used.
    if (!usatoDa.isEmpty())
        errore("ALREADY_EXISTS", QStringLiteral("Invito già utilizzato."));
    // The instant of expiry itself is already too late.
    if (ctx.clock.nowMicros() >= scade)
        errore("DEADLINE_EXCEEDED", QStringLiteral("Invito scaduto."));
    // The client may have been linked through another invitation since this one was made.
    if (collegamentoDelCliente(ctx, cliente))
        errore("FAILED_PRECONDITION", QStringLiteral("Il cliente ha già un commercialista collegato."));

    db.prepare("UPDATE brivana_invite_digests SET claimed_by = ? WHERE digest = ?")
        .bind(1, ctx.uid)
        .bind(2, digestInvito(token))
        .run();
    QString dmId;
    // Draws again until no chat has the id; a collision would overwrite someone else's
    // conversation.
    do {
        dmId = Crypto::randomId(20);
    } while (ctx.documents.get(QStringLiteral("brivana_dm/") + dmId));
    const qint64 now = ctx.clock.nowMicros();
    StoredDocument chat{QStringLiteral("brivana_dm/") + dmId, {}, now, now};
    // The stored time is in microseconds and Qt takes milliseconds, hence the division by 1000.
    chat.fields = TypedValue::campi(ValueMap{{"members", ValueList{Value(cliente), Value(ctx.uid)}},
                                             {"clienteUid", cliente},
                                             {"commercialistaUid", ctx.uid},
                                             {"createdAt", QDateTime::fromMSecsSinceEpoch(now / 1000, Qt::UTC)}});
    ctx.documents.put(chat);
    // The link table must exist before the chat is stored, and the collegamentoDelCliente call
    // above sees to that. Created afterwards, it would import the new chat, and this INSERT would
    // then hit the primary key.
    db.prepare("INSERT INTO brivana_links (dm_id, cliente, commercialista, attivo) VALUES (?, ?, ?, 1)")
        .bind(1, dmId)
        .bind(2, cliente)
        .bind(3, ctx.uid)
        .run();

    QString nomeCliente = nomeDi(ctx, cliente, QString());
    if (nomeCliente.isEmpty())
        nomeCliente = QStringLiteral("Cliente");
    // The name the client typed in the invitation stands in when the accountant's account has no
    // display name.
    const QString nomeCommercialista = nomeDi(ctx, ctx.uid, nomeInvitato);
    aggiornaUtente(ctx, cliente,
                   ValueMap{{"dmIdCommercialista", dmId},
                            {"commercialistaUid", ctx.uid},
                            {"commercialistaName", nomeCommercialista}});
    // aggiornaUtente replaces a top-level field as a whole, so the map is read, extended and
    // written back to keep the other clients. It is keyed by client uid: linking the same client
    // again replaces the old entry with the new chat.
    ValueMap clienti = utente(ctx, ctx.uid).value(u"clienti").toMap();
    clienti.insert(cliente, ValueMap{{"dmId", dmId}, {"name", nomeCliente}});
    aggiornaUtente(ctx, ctx.uid, ValueMap{{"clienti", clienti}});

    Notifiche::scriviNotifica(ctx.documents, ctx.clock, cliente, QStringLiteral("Commercialista collegato"),
                              nomeCommercialista + QStringLiteral(" ha accettato il tuo invito: ora avete una chat."),
                              QStringLiteral("commercialista_collegato"));
    Notifiche::scriviNotifica(ctx.documents, ctx.clock, ctx.uid, QStringLiteral("Nuovo cliente"),
                              nomeCliente + QStringLiteral(" è ora tra i tuoi clienti."),
                              QStringLiteral("commercialista_collegato"));
    qInfo().noquote() << "[functions] claimBrivanaInvite:" << ctx.uid << "linked to client" << cliente;
    return ValueMap{{"partnerUid", cliente},
                    {"partnerName", nomeCliente},
                    {"dmId", dmId},
                    {"myRole", "commercialista"}};
}

// Ends a live link from either side. Without clienteUid the caller is taken as the client; with
// it, the caller must be that client's accountant.
Value rimuovi(FunctionContext& ctx, const ValueMap& data)
{
    // Only the index says who is linked: the caller must be the client of a live
    // link, or the accountant of the live link of the client named.
    const QString clienteArg = testoArg(data, u"clienteUid");
    const std::optional<Collegamento> link = collegamentoDelCliente(ctx, clienteArg.isEmpty() ? ctx.uid : clienteArg);
    if (clienteArg.isEmpty() && !link)
        errore("NOT_FOUND", QStringLiteral("Nessun commercialista collegato."));
    // A client linked to someone else gets the same answer as one with no link, so the reply does
    // not reveal which it is.
    if (!clienteArg.isEmpty() && (!link || link->commercialista != ctx.uid))
        errore("NOT_FOUND", QStringLiteral("Questo cliente non è tra i tuoi."));
    // The two checks above leave only the case where `link` holds a value.
    const QString cliente = link->cliente;
    const QString commercialista = link->commercialista;
    const QString dmId = link->dmId;
    // Read before the link fields are cleared below, because the stored name is the fallback for
    // the accountant's name.
    const ValueMap datiCliente = utente(ctx, cliente);
    const QString nomeCommercialista = nomeDi(ctx, commercialista, datiCliente.value(u"commercialistaName").toString());

    // The row is switched off, not deleted, so that chiudiCollegamentiDiAccountEliminato can still
    // find the chat when one of the two accounts goes.
    ctx.documents.database().prepare("UPDATE brivana_links SET attivo = 0 WHERE dm_id = ?").bind(1, dmId).run();
    ValueList passati = datiCliente.value(u"commercialistiPassati").toList();
    // The chat id goes into the list of past accountants, as the live field that pointed to the
    // chat is about to be removed.
    passati.append(ValueMap{{"dmId", dmId}, {"uid", commercialista}, {"name", nomeCommercialista}});
    // The last argument lets only the caller's own document be created. If the other party's is
    // gone it stays gone; the same holds for the accountant's update below.
    aggiornaUtente(ctx, cliente,
                   ValueMap{{"dmIdCommercialista", Value()},
                            {"commercialistaUid", Value()},
                            {"commercialistaName", Value()},
                            {"commercialistiPassati", passati}},
                   cliente == ctx.uid);
    ValueMap clienti = utente(ctx, commercialista).value(u"clienti").toMap();
    // Must come before the entry is removed, since the name stored in it is the fallback.
    QString nomeCliente = nomeDi(ctx, cliente, clienti.value(cliente).toMap().value(u"name").toString());
    if (nomeCliente.isEmpty())
        nomeCliente = QStringLiteral("Cliente");
    clienti.remove(cliente);
    aggiornaUtente(ctx, commercialista, ValueMap{{"clienti", clienti}}, commercialista == ctx.uid);

    // The chat stays with the client alone, to read: the accountant no longer
    // reads it, and nobody writes into it any more.
    const QString chatPath = QStringLiteral("brivana_dm/") + dmId;
    if (std::optional<StoredDocument> chat = ctx.documents.get(chatPath)) {
        chat->fields.insert(QStringLiteral("members"), TypedValue::tipizzato(ValueList{Value(cliente)}));
        chat->updateMicros = ctx.clock.nowMicros();
        ctx.documents.put(*chat);
    }
    Notifiche::scriviNotifica(ctx.documents, ctx.clock, cliente, QStringLiteral("Collegamento chiuso"),
                              QStringLiteral("Il collegamento con ") + nomeCommercialista +
                                  QStringLiteral(" è stato chiuso."),
                              QStringLiteral("commercialista_rimosso"));
    Notifiche::scriviNotifica(ctx.documents, ctx.clock, commercialista, QStringLiteral("Collegamento chiuso"),
                              QStringLiteral("Il collegamento con ") + nomeCliente + QStringLiteral(" è stato chiuso."),
                              QStringLiteral("commercialista_rimosso"));
    qInfo().noquote() << "[functions] rimuoviCommercialista: link of client" << cliente << "closed by" << ctx.uid;
    return ValueMap{{"rimosso", true}};
}

} // namespace

// Undoes the links of an account being deleted, whichever side it was on: the chats go, the other
// party's user document forgets them, and the rows and the account's own invitations are deleted.
// Documents of the other party are only changed, not created.
void chiudiCollegamentiDiAccountEliminato(FunctionContext& ctx, const QString& uid)
{
    tabellaCollegamenti(ctx);
    Database& db = ctx.documents.database();
    // Rows are collected first, so that the query is out of scope before the loop starts writing.
    QList<Collegamento> collegamenti;
    {
        // There is no filter on attivo: closed links still have a chat to delete and an entry
        // among the client's past accountants.
        Statement st = db.prepare("SELECT dm_id, cliente, commercialista FROM brivana_links "
                                  "WHERE cliente = ? OR commercialista = ?");
        st.bind(1, uid).bind(2, uid);
        while (st.step())
            collegamenti.append(Collegamento{st.text(0), st.text(1), st.text(2)});
    }
    for (const Collegamento& c : collegamenti) {
        ctx.documents.removeTree(QStringLiteral("brivana_dm/") + c.dmId);
        if (c.cliente == uid) {
            ValueMap clienti = utente(ctx, c.commercialista).value(u"clienti").toMap();
            // Skips the write when the accountant's list no longer names the client, as after an
            // earlier removal.
            if (clienti.contains(c.cliente)) {
                clienti.remove(c.cliente);
                aggiornaUtente(ctx, c.commercialista, ValueMap{{"clienti", clienti}}, false);
            }
        } else {
            // The client's screens point at the chat no more, live or past.
            const ValueMap cliente = utente(ctx, c.cliente);
            ValueMap campi;
            // The live fields may already belong to a newer link. If a client left accountant A
            // for B and A's account is deleted, the chat ids differ, B's fields stay and only the
            // past entry for A goes.
            if (cliente.value(u"dmIdCommercialista").toString() == c.dmId)
                campi = ValueMap{{"dmIdCommercialista", Value()},
                                 {"commercialistaUid", Value()},
                                 {"commercialistaName", Value()}};
            const ValueList passati = cliente.value(u"commercialistiPassati").toList();
            ValueList restano;
            for (const Value& p : passati) {
                if (p.toMap().value(u"dmId").toString() != c.dmId)
                    restano.append(p);
            }
            // A shorter list means an entry was dropped; equal sizes mean there is nothing to
            // write.
            if (restano.size() != passati.size())
                campi.insert(QStringLiteral("commercialistiPassati"), restano);
            if (!campi.isEmpty())
                aggiornaUtente(ctx, c.cliente, campi, false);
        }
    }
    // Deleted only after the loop has cleaned up the chats and documents that these rows lead to.
    db.prepare("DELETE FROM brivana_links WHERE cliente = ? OR commercialista = ?").bind(1, uid).bind(2, uid).run();
    // The table may not exist yet if no invitation was ever made, and the DELETE would then fail.
    tabellaInviti(db);
    // Invitations this account claimed from others stay, still marked as used.
    db.prepare("DELETE FROM brivana_invite_digests WHERE inviter = ?").bind(1, uid).run();
    qInfo().noquote() << "[functions] links of deleted account" << uid << "closed:" << collegamenti.size();
}

// The caller's identity comes from ctx.uid in all three functions; the arguments only name an
// invitee, a token or a client.
void registerCommercialista(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("mintBrivanaInvite"),
                 [](FunctionContext& ctx, const Value& data) { return mint(ctx, data.toMap()); });
    registry.add(QStringLiteral("claimBrivanaInvite"),
                 [](FunctionContext& ctx, const Value& data) { return claim(ctx, data.toMap()); });
    registry.add(QStringLiteral("rimuoviCommercialista"),
                 [](FunctionContext& ctx, const Value& data) { return rimuovi(ctx, data.toMap()); });
}
