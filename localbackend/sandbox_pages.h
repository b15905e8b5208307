#pragma once

#include "core/value.h"
#include "localbackend/api_request.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DocumentStore;
class ServerClock;

// What a page's code may use: what the function stored with the page and the
// backend's stores (the confirm runs inside one database transaction).
struct SandboxContesto
{
    const ValueMap& dati;
    DocumentStore& documents;
    ServerClock& clock;
    QString azione;                     // the confirm's button; empty while the page is only shown
    QHash<QString, QString> campi = {}; // the confirm's text fields, by name
};

// What a page shows. `corpoHtml` is HTML: every value in it goes through
// SandboxPages::html(). Without buttons the page is only shown.
struct SandboxPagina
{
    struct Pulsante
    {
        QString azione;    // sent back as the form's "azione"
        QString etichetta; // plain text
    };
    struct Campo
    {
        QString nome;      // the form field's name
        QString etichetta; // plain text
    };

    QString titolo; // plain text
    QString corpoHtml;
    QList<Pulsante> pulsanti;
    QList<Campo> campi = {}; // one-line text fields, sent with any button
    // A confirm that turns the form down (a wrong code) keeps the page's token
    // usable and answers 400.
    bool respinta = false;
};

// One kind of page, added once by the function that hands such pages out.
struct SandboxTipoPagina
{
    std::function<SandboxPagina(SandboxContesto&)> mostra;
    // Runs on the POST of one of the page's buttons; the page's token is spent with
    // it, unless the page it gives is `respinta`.
    std::function<SandboxPagina(SandboxContesto&)> conferma;
};

// The local stand-ins for outside services' web pages (a signing page, a payment
// page, an authorisation page), on a listener of their own. Each page is reached
// only through its own token in the path, GET /p/{token} shows it and a POST of
// its form confirms it, once. Pages live in the database: with the same
// --sandbox-port, a restart keeps the links of the outbox working.
class SandboxPages
{
public:
    SandboxPages(DocumentStore& documents, ServerClock& clock);

    // Process-wide: the kinds are code, the pages are data of one backend.
    static void aggiungiTipo(const QString& tipo, SandboxTipoPagina tipoPagina);

    // Keeps a new page of a kind with its data and gives its address. Throws
    // BrivanaError when the page listener is not running.
    QString registra(const QString& tipo, const ValueMap& dati);

    // http://127.0.0.1:PORT once the listener is up, else empty.
    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    QString baseUrl() const { return m_baseUrl; }

    // Never throws: every failure becomes a page.
    ApiReply handle(const ApiRequest& request);

    // Text made safe inside HTML elements and quoted attributes.
    static QString html(const QString& testo);
    // 1234.5 → "1.234,50 €".
    static QString euro(double importo);

private:
    struct Trovata;
    ApiReply rispondi(const ApiRequest& request);
    std::optional<Trovata> trova(const QString& token);
    static ApiReply pagina(const SandboxPagina& p, int status = 200);
    static ApiReply nonTrovata();

    DocumentStore& m_documents;
    ServerClock& m_clock;
    QString m_baseUrl;
};
