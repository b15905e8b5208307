/*
 * Hands out one-time web pages and answers requests for them. Registering a page stores its kind
 * and data under a hash of a random token; a request finds that row again by the token in its
 * path, and the kind's callbacks build the page or carry out its confirm. Lookup, callbacks and
 * the mark that spends the token share one database transaction. The kinds sit in a process-wide
 * map behind a mutex, apart from the stored pages, so a kind must be added in each run before its
 * pages can be answered.
 */
#include "localbackend/sandbox_pages.h"

#include "core/errors.h"
#include "core/json.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/server_clock.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QUrlQuery>

namespace {

// 256 bits from OpenSSL's generator, in the 43 characters of unpadded base64url.
constexpr int sandboxTokenBytes = 32;
// Tied to sandboxTokenBytes: 256 bits at 6 bits a character make 42.67, so 43 characters. If one
// changes without the other, the format check refuses every new link.
constexpr qsizetype sandboxTokenLength = 43;

// A function-local static is built on first use, so kinds can be added even while other static
// objects are still being initialised.
QMutex& sandboxTipiMutex()
{
    static QMutex m;
    return m;
}

// Call with sandboxTipiMutex held, and keep the reference no longer than the lock.
QHash<QString, SandboxTipoPagina>& sandboxTipi()
{
    static QHash<QString, SandboxTipoPagina> t;
    return t;
}

// Gives a copy, so the callbacks run after the lock is released. QMutex is not recursive: a
// callback that added a kind under the lock would block itself.
std::optional<SandboxTipoPagina> sandboxTipoDi(const QString& tipo)
{
    QMutexLocker lock(&sandboxTipiMutex());
    const auto it = sandboxTipi().constFind(tipo);
    if (it == sandboxTipi().constEnd())
        return std::nullopt;
    return *it;
}

// isLetterOrNumber() also accepts letters outside ASCII, hence the limit of 128.
bool sandboxTokenBenFormato(QStringView token)
{
    if (token.size() != sandboxTokenLength)
        return false;
    for (QChar c : token)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

// The table keeps only a hash of each token: the database file never holds a working link.
QByteArray sandboxImpronta(const QString& token)
{
    // Latin-1 loses nothing here: tokens are plain ASCII, either freshly made or already past the
    // format check.
    return Crypto::sha256(token.toLatin1());
}

// A link handed out works this long, then it is like one never made.
qint64 durataPagineMicros()
{
    // The default is 604800 seconds. An unset, non-numeric or negative variable falls back to it,
    // while 0 is accepted and makes each link expired from the start.
    constexpr qint64 predefinita = 7LL * 24 * 3600;
    bool ok = false;
    const qint64 s = qEnvironmentVariable("BRIVANA_PAGINE_DURATA_SECONDI").toLongLong(&ok);
    return (ok && s >= 0 ? s : predefinita) * 1000000;
}

// Rows of an earlier run are kept. New rows count as unused through the default of `usata`, which
// the insert leaves out.
void sandboxCreaTabella(Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS sandbox_pages (hash BLOB PRIMARY KEY, tipo TEXT NOT NULL, "
            "dati TEXT NOT NULL, usata INTEGER NOT NULL DEFAULT 0, creata INTEGER NOT NULL)");
}

} // namespace

// One usable row, copied out of the statement. The hash stays with it so that the confirm can mark
// the same row.
struct SandboxPages::Trovata
{
    QByteArray hash;
    QString tipo;
    ValueMap dati;
};

SandboxPages::SandboxPages(DocumentStore& documents, ServerClock& clock) : m_documents(documents), m_clock(clock)
{
    sandboxCreaTabella(m_documents.database());
}

// Adding a kind under a name already present replaces the earlier one.
void SandboxPages::aggiungiTipo(const QString& tipo, SandboxTipoPagina tipoPagina)
{
    QMutexLocker lock(&sandboxTipiMutex());
    sandboxTipi().insert(tipo, tipoPagina);
}

QString SandboxPages::registra(const QString& tipo, const ValueMap& dati)
{
    // Checked before the insert, so no row is left behind for a link that could not be built.
    if (m_baseUrl.isEmpty())
        throw BrivanaError(QStringLiteral("the sandbox page listener is not running"));
    const QString token = QString::fromLatin1(Crypto::base64Url(Crypto::randomBytes(sandboxTokenBytes)));
    m_documents.database()
        .prepare("INSERT INTO sandbox_pages (hash, tipo, dati, creata) VALUES (?, ?, ?, ?)")
        .bindBlob(1, sandboxImpronta(token))
        .bind(2, tipo)
        .bind(3, QString::fromUtf8(Json::write(dati)))
        .bind(4, m_clock.nowMicros())
        .run();
    qInfo().noquote() << "[sandbox] new page of kind" << tipo;
    return m_baseUrl + QStringLiteral("/p/") + token;
}

// Malformed, unknown, used and expired tokens all give the same empty result, and so the same 404
// page.
std::optional<SandboxPages::Trovata> SandboxPages::trova(const QString& token)
{
    if (!sandboxTokenBenFormato(token))
        return std::nullopt;
    const QByteArray hash = sandboxImpronta(token);
    Statement st = m_documents.database().prepare(
        "SELECT hash, tipo, dati FROM sandbox_pages WHERE hash = ? AND usata = 0 AND creata > ?");
    st.bindBlob(1, hash).bind(2, m_clock.nowMicros() - durataPagineMicros());
    // The blob is read only once step() has produced a row.
    if (!st.step() || !Crypto::equalConstantTime(st.blob(0), hash))
        return std::nullopt;
    return Trovata{hash, st.text(1), Json::parseObject(st.text(2).toUtf8())};
}

ApiReply SandboxPages::handle(const ApiRequest& request)
{
    ApiReply reply;
    try {
        reply = rispondi(request);
    } catch (const std::exception& e) {
        // The details go to the log; the visitor gets a fixed text.
        qWarning().noquote() << "[sandbox] page failed:" << errorText(e);
        reply = pagina({QStringLiteral("Errore"),
                        QStringLiteral("<p>Qualcosa non ha funzionato nel backend locale. Riprova.</p>"),
                        {}},
                       500);
    }
    // A page with a button to confirm is never shown inside someone else's frame.
    reply.headers.append(qMakePair(QByteArray("X-Frame-Options"), QByteArray("DENY")));
    reply.headers.append(qMakePair(QByteArray("Content-Security-Policy"), QByteArray("frame-ancestors 'none'")));
    // The path is the token: never logged.
    qInfo().noquote() << "[sandbox]" << QString::fromLatin1(request.method) << "page" << reply.status;
    return reply;
}

ApiReply SandboxPages::rispondi(const ApiRequest& request)
{
    static const QLatin1StringView prefisso("/p/");
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (!request.encodedPath.startsWith(prefisso) || (!get && request.method != "POST"))
        return nonTrovata();
    const QString token = request.encodedPath.mid(prefisso.size());
    Database& db = m_documents.database();
    // Opened before the lookup, so the test for an unused row and the later UPDATE belong to one
    // transaction.
    Transaction tx(db);
    const std::optional<Trovata> trovata = trova(token);
    const std::optional<SandboxTipoPagina> tipo = trovata ? sandboxTipoDi(trovata->tipo) : std::nullopt;
    // A stored page whose kind was not added in this run also ends here.
    if (!tipo)
        return nonTrovata();

    SandboxContesto ctx{trovata->dati, m_documents, m_clock, {}};
    // Showing a page leaves it unspent, so a link can be opened many times before it is confirmed.
    if (get)
        return pagina(tipo->mostra(ctx));

    // application/x-www-form-urlencoded: a literal plus comes as %2B, a space as '+'.
    const QUrlQuery modulo(QString::fromUtf8(request.body).replace(u'+', u' '));
    const QString azione = modulo.queryItemValue(QStringLiteral("azione"), QUrl::FullyDecoded);
    // The page is built again, with `azione` still empty as on a GET, to learn which buttons and
    // fields it offers at this moment.
    const SandboxPagina vista = tipo->mostra(ctx);
    const bool offerta = std::any_of(vista.pulsanti.cbegin(), vista.pulsanti.cend(),
                                     [&](const SandboxPagina::Pulsante& p) { return p.azione == azione; });
    if (!offerta || !tipo->conferma)
        return pagina({vista.titolo, QStringLiteral("<p>Questa pagina non prevede questa scelta.</p>"), {}}, 400);
    ctx.azione = azione;
    // Takes just the fields the page declares; one absent from the form arrives as an empty
    // string.
    for (const SandboxPagina::Campo& c : vista.campi)
        ctx.campi.insert(c.nome, modulo.queryItemValue(c.nome, QUrl::FullyDecoded));
    const SandboxPagina esito = tipo->conferma(ctx);
    if (!esito.respinta)
        db.prepare("UPDATE sandbox_pages SET usata = 1 WHERE hash = ?").bindBlob(1, trovata->hash).run();
    // A turned-down form is committed too, so whatever `conferma` wrote to this database is kept
    // although the token stays usable.
    tx.commit();
    qInfo().noquote() << "[sandbox] page of kind" << trovata->tipo << (esito.respinta ? "turned down:" : "confirmed:")
                      << azione;
    return pagina(esito, esito.respinta ? 400 : 200);
}

ApiReply SandboxPages::pagina(const SandboxPagina& p, int status)
{
    // Referrer "same-origin": the token in the address reaches no other site,
    // while the page's own form still says where it comes from (a POST with no
    // referrer would carry the Origin "null", which the listener refuses).
    QString out = QStringLiteral(
                      "<!DOCTYPE html>\n<html lang=\"it\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<meta name=\"referrer\" content=\"same-origin\"><title>%1</title>"
                      "<style>body{font-family:sans-serif;max-width:34em;margin:2em auto;padding:0 1em;color:#222}"
                      ".sandbox{background:#fff4d6;border:1px solid #e0b84c;padding:.6em .8em;border-radius:6px}"
                      "button{font-size:1em;padding:.5em 1.2em;margin-right:.6em}"
                      "input{font-size:1.2em;padding:.3em;width:10em}</style></head><body>"
                      "<p class=\"sandbox\">Pagina di prova del backend locale di Brivana: nessun servizio esterno "
                      "viene contattato.</p><h1>%1</h1>\n")
                      .arg(html(p.titolo));
    // Appended after arg(), so a "%1" inside the body is not taken for a placeholder. It goes in
    // unescaped: the kind's code must have escaped its values.
    out += p.corpoHtml;
    if (!p.pulsanti.isEmpty()) {
        out += QStringLiteral("\n<form method=\"post\">");
        // Name and label go into one arg() call, so a "%2" within the name is not filled with the
        // label.
        for (const SandboxPagina::Campo& c : p.campi)
            out += QStringLiteral("<p><label for=\"campo-%1\">%2</label><br>"
                                  "<input type=\"text\" id=\"campo-%1\" name=\"%1\" autocomplete=\"off\"></p>")
                       .arg(html(c.nome), html(c.etichetta));
        for (const SandboxPagina::Pulsante& b : p.pulsanti)
            out += QStringLiteral("<button type=\"submit\" name=\"azione\" value=\"%1\">%2</button>")
                       .arg(html(b.azione), html(b.etichetta));
        out += QStringLiteral("</form>");
    }
    out += QStringLiteral("\n</body></html>\n");
    ApiReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=UTF-8";
    reply.body = out.toUtf8();
    return reply;
}

ApiReply SandboxPages::nonTrovata()
{
    return pagina({QStringLiteral("Pagina non trovata"),
                   QStringLiteral("<p>Questo link non è valido oppure è già stato usato.</p>"),
                   {}},
                  404);
}

QString SandboxPages::html(const QString& testo)
{
    // The apostrophe is replaced last; done first, the "&" of its entity would be escaped again.
    return testo.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString SandboxPages::euro(double importo)
{
    return QLocale(QLocale::Italian, QLocale::Italy).toString(importo, 'f', 2) + QStringLiteral(" €");
}
