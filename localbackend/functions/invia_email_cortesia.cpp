/*
 * Builds the email that carries a document's courtesy copy and leaves it as a file, with no
 * network step of its own. The handler checks the caller, the recipient and the PDF first, then
 * finds the data folder through the open database; that folder gives both the sender setting and
 * the outbox. The helpers turn the caller's fields into the body text, the attachment name and
 * wrapped base64, and the handler joins them into one multipart message. Nothing is written until
 * the message is complete, so a rejected call leaves no file.
 */
#include "core/rules/indirizzo_email.h"
#include "core/rules/intestazione_email.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/private_files.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <sqlite3.h>

namespace {

// The folder is taken from the path of the open main database, so email.ini and outbox/ sit beside
// that file. A null file name gives an empty string.
QString cortesiaCartellaDati(Database& db)
{
    const char* file = sqlite3_db_filename(db.handle(), "main");
    return file ? QFileInfo(QString::fromUtf8(file)).absolutePath() : QString();
}

// The sender's address: [email] mittente of email.ini in the data folder.
QString cortesiaMittente(const QString& cartellaDati)
{
    const QString ini = QDir(cartellaDati).filePath(QStringLiteral("email.ini"));
    QString m = QStringLiteral("noreply@brivana.local");
    if (QFileInfo(ini).isFile()) {
        const QString v =
            QSettings(ini, QSettings::IniFormat).value(QStringLiteral("email/mittente")).toString().trimmed();
        // The default address stays unless the trimmed setting passes validation, so a mistyped
        // address does not reach the From header.
        if (indirizzoEmailValido(v))
            m = v;
    }
    return m;
}

// MIME limits an encoded line to 76 characters. 100 bytes encode to 136 characters and come out as
// lines of 76 and 60, each ended by CRLF; empty input gives no line.
QByteArray cortesiaBase64ARighe(const QByteArray& dati)
{
    const QByteArray b = dati.toBase64();
    QByteArray out;
    // Two bytes for the CRLF of each full line, plus two for a shorter last one: 136 + 2 + 2 = 140
    // in the case above.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Whatever is not an ASCII letter, a digit or a hyphen becomes an underscore: "Fattura" and "12/A"
// give "Fattura_12_A.pdf". The handler relies on this when it puts the name between quotes in two
// headers and converts it to Latin-1, since no quote, line break or accented letter is left.
QString cortesiaNomeFile(const QString& titolo, const QString& numero)
{
    QString nome = titolo + QLatin1Char('_') + (numero.isEmpty() ? QStringLiteral("documento") : numero);
    for (QChar& ch : nome)
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'-'))
            ch = u'_';
    return nome + QStringLiteral(".pdf");
}

QString cortesiaTestoMessaggio(const ValueMap& a)
{
    const QString cliente = a.value(u"clienteNome").toString().trimmed();
    const QString mittente = a.value(u"mittenteNome").toString().trimmed();
    const QString titolo = a.value(u"titolo").toString().trimmed().toLower();
    const QString numero = a.value(u"numero").toString().trimmed();
    QString t = (cliente.isEmpty() ? QStringLiteral("Gentile cliente,") : QStringLiteral("Gentile ") + cliente + ',') +
                QStringLiteral("\r\n\r\nin allegato trova ") + (titolo.isEmpty() ? QStringLiteral("fattura") : titolo) +
                (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero) + QStringLiteral(" in PDF.");
    if (a.value(u"fiscale").toBool(true) && a.value(u"trasmessa").toBool(true)) {
        // The document's own kind: a credit note arrives as a credit note.
        const QString tipo = titolo.isEmpty() ? QStringLiteral("fattura") : titolo;
        // The title was lowercased above and has a fallback, so there is a first letter and
        // lower-case vowels are enough: "autofattura" gives "l'autofattura", "nota di credito"
        // gives "la nota di credito".
        const QString articolo = QStringLiteral("aeiou").contains(tipo.front()) ? QStringLiteral("l'")
                                                                                : QStringLiteral("la ");
        t += QStringLiteral(" È una copia di cortesia: ") + articolo + tipo +
             QStringLiteral(" elettronica le arriva dal Sistema di Interscambio.");
    }
    const QString link = a.value(u"linkFirma").toString().trimmed();
    if (!link.isEmpty())
        t += QStringLiteral("\r\n\r\nPuò firmare il documento qui: ") + link;
    return t + QStringLiteral("\r\n\r\nCordiali saluti,\r\n") + mittente + QStringLiteral("\r\n");
}

} // namespace

// inviaEmailCortesia: the courtesy copy of a document as a standard MIME
// message (.eml) in the data folder's outbox/, so any mail client opens it.
void registerInviaEmailCortesia(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("inviaEmailCortesia"), [](FunctionContext& ctx, const Value& data) -> Value {
        if (ctx.uid.isEmpty())
            throw FunctionError(QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Accedi per inviare l'email."));
        const ValueMap a = data.toMap();
        const QString to = a.value(u"to").toString().trimmed();
        if (!indirizzoEmailValido(to))
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("L'indirizzo del destinatario non è valido."));
        // With this option a malformed string decodes to an empty array, which then fails the
        // signature check below along with a missing attachment.
        const QByteArray pdf = QByteArray::fromBase64(a.value(u"pdfBase64").toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!pdf.startsWith("%PDF-"))
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Il PDF allegato non è leggibile."));

        const QString cartella = cortesiaCartellaDati(ctx.documents.database());
        const QString mittente = cortesiaMittente(cartella);
        const QString numero = a.value(u"numero").toString().trimmed();
        const QString titolo = a.value(u"titolo").toString().trimmed();
        const QString nomeMittente = a.value(u"mittenteNome").toString().trimmed();
        // The parts left blank drop out with their separators. "FATTURA" with number 12 and no
        // sender name gives "Fattura n. 12".
        const QString oggetto = (titolo.isEmpty() ? QStringLiteral("Documento")
                                                  : titolo.left(1).toUpper() + titolo.mid(1).toLower()) +
                                (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero) +
                                (nomeMittente.isEmpty() ? QString() : QStringLiteral(" — ") + nomeMittente);
        // One random id serves the MIME boundary, the Message-ID, the file name and the answer, so
        // a returned id can be traced to its file.
        const QString id = Crypto::randomId(16);
        const QByteArray confine = "brivana-" + id.toLatin1();
        const QString allegato = cortesiaNomeFile(titolo, numero);

        QByteArray eml;
        // Caller text only inside encoded words, so no line break it carries starts a header of its own.
        eml += IntestazioneEmail::indirizzo("From", nomeMittente, mittente);
        eml += "To: " + IntestazioneEmail::indirizzoAscii(to) + "\r\n";
        eml += IntestazioneEmail::testo("Subject", oggetto);
        // The C locale keeps the day and month names in English, as the mail format requires,
        // whatever the system language; the fixed +0000 holds because the time is taken in UTC.
        eml += "Date: " +
               QLocale::c()
                   .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                   .toLatin1() +
               " +0000\r\n";
        eml += "Message-ID: <" + id.toLatin1() + "@brivana.local>\r\n";
        eml += "MIME-Version: 1.0\r\n";
        eml += "Content-Type: multipart/mixed; boundary=\"" + confine + "\"\r\n\r\n";
        eml += "--" + confine + "\r\n";
        eml += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        // Base64 also shields the structure: its alphabet has no hyphen, so no text of the caller
        // can form a boundary line.
        eml += cortesiaBase64ARighe(cortesiaTestoMessaggio(a).toUtf8());
        eml += "--" + confine + "\r\n";
        eml += "Content-Type: application/pdf; name=\"" + allegato.toLatin1() + "\"\r\n";
        eml += "Content-Disposition: attachment; filename=\"" + allegato.toLatin1() + "\"\r\n";
        eml += "Content-Transfer-Encoding: base64\r\n\r\n";
        eml += cortesiaBase64ARighe(pdf);
        // The two trailing hyphens mark the end of the last part; without them a reader would take
        // the message as cut short.
        eml += "--" + confine + "--\r\n";

        const QString outbox = QDir(cartella).filePath(QStringLiteral("outbox"));
        // The leading milliseconds keep the names in order of time, and the id separates two
        // messages made in the same millisecond.
        const QString file =
            QStringLiteral("%1/%2-cortesia-%3.eml").arg(outbox).arg(QDateTime::currentMSecsSinceEpoch()).arg(id);
        if (!PrivateFiles::ensureDir(outbox) || !PrivateFiles::write(file, eml))
            throw FunctionError(QStringLiteral("INTERNAL"), QStringLiteral("Non riesco a preparare l'email. Riprova."));
        qInfo().noquote() << "[email] copia di cortesia in outbox:" << QFileInfo(file).fileName();
        // "inviata" reports that the file is in the outbox, the last step done here.
        return ValueMap{{"inviata", true}, {"id", id}};
    });
}
