#include "core/rules/intestazione_email.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

constexpr qsizetype kRigaMassima = 78;
constexpr qsizetype kParolaMassima = 75;

// Encoded words for `valore`, each within `primo` characters on the first line
// and within the fold's room after it; a character's UTF-8 bytes never straddle two words.
QList<QByteArray> intestazioneParole(const QString& valore, qsizetype primo)
{
    QList<QByteArray> out;
    QByteArray pezzo;
    qsizetype spazio = std::min(primo, kParolaMassima);
    auto chiudi = [&] {
        if (pezzo.isEmpty())
            return;
        out.append("=?UTF-8?B?" + pezzo.toBase64() + "?=");
        pezzo.clear();
        spazio = std::min(kRigaMassima - 1, kParolaMassima);
    };
    for (qsizetype i = 0; i < valore.size();) {
        const qsizetype n = valore.at(i).isHighSurrogate() && i + 1 < valore.size() ? 2 : 1;
        const QByteArray ch = valore.mid(i, n).toUtf8();
        // 12 characters of frame, 4 of base64 for every 3 bytes.
        const qsizetype dopo = 12 + (pezzo.size() + ch.size() + 2) / 3 * 4;
        if (!pezzo.isEmpty() && dopo > spazio)
            chiudi();
        pezzo += ch;
        i += n;
    }
    chiudi();
    return out;
}

// Line breaks and tabs become one blank, every other control character goes:
// inside an encoded word a reader would still show them, or stop at a NUL.
QString intestazioneSenzaControlli(const QString& valore)
{
    QString out;
    out.reserve(valore.size());
    for (const QChar c : valore) {
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029)) {
            if (!out.endsWith(u' '))
                out += u' ';
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

// A word a display name may carry as it is: ASCII letters, digits and the atom's
// own signs, short enough for a folded line, and never something a reader would
// take for an encoded word and decode.
bool intestazioneAtomo(const QString& parola, qsizetype spazio)
{
    if (parola.size() > spazio || parola.contains(QLatin1String("=?")))
        return false;
    static const QByteArray segni("!#$%&'*+-/=?^_`{|}~");
    for (const QChar c : parola) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!alnum && !(u < 0x80 && segni.contains(char(u))))
            return false;
    }
    return !parola.isEmpty();
}

QByteArray intestazionePiega(QByteArray riga, const QList<QByteArray>& parole)
{
    for (qsizetype i = 0; i < parole.size(); ++i)
        riga += (i > 0 ? QByteArray("\r\n ") : QByteArray(" ")) + parole[i];
    return riga;
}

} // namespace

namespace IntestazioneEmail {

QByteArray testo(QByteArrayView nome, const QString& valore)
{
    const QByteArray testa = nome.toByteArray() + ':';
    return intestazionePiega(testa,
                             intestazioneParole(intestazioneSenzaControlli(valore), kRigaMassima - testa.size() - 1)) +
           "\r\n";
}

QByteArray indirizzo(QByteArrayView nome, const QString& visualizzato, const QString& indirizzo)
{
    const QByteArray testa = nome.toByteArray() + ':';
    const QByteArray angoli = '<' + indirizzoAscii(indirizzo) + '>';
    // Plain words stay plain; each run of the others is one encoded word where
    // it fits, so the blanks between words read the same in every reader.
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    const QStringList parole = intestazioneSenzaControlli(visualizzato).split(spazi, Qt::SkipEmptyParts);
    QList<QByteArray> pezzi;
    QStringList corsa;
    auto chiudiCorsa = [&] {
        if (corsa.isEmpty())
            return;
        // A run too long for one word goes on in the next after a blank it keeps inside.
        QString pezzo;
        for (qsizetype i = 0; i < corsa.size(); ++i) {
            const QString prova = pezzo.isEmpty() ? corsa[i] : pezzo + u' ' + corsa[i];
            if (!pezzo.isEmpty() && 12 + (prova.toUtf8().size() + 3) / 3 * 4 > kParolaMassima) {
                pezzi += intestazioneParole(pezzo + u' ', kParolaMassima);
                pezzo = corsa[i];
            } else {
                pezzo = prova;
            }
        }
        pezzi += intestazioneParole(pezzo, kParolaMassima);
        corsa.clear();
    };
    for (const QString& p : parole) {
        if (intestazioneAtomo(p, kRigaMassima - testa.size() - 1)) {
            chiudiCorsa();
            pezzi.append(p.toLatin1());
        } else {
            corsa.append(p);
        }
    }
    chiudiCorsa();
    pezzi.append(angoli);
    QByteArray out = testa;
    qsizetype riga = out.size();
    for (const QByteArray& pz : pezzi) {
        if (riga + 1 + pz.size() > kRigaMassima && riga > testa.size()) {
            out += "\r\n";
            riga = 0;
        }
        out += ' ' + pz;
        riga += 1 + pz.size();
    }
    return out + "\r\n";
}

QByteArray indirizzoAscii(const QString& indirizzo)
{
    const qsizetype at = indirizzo.lastIndexOf(u'@');
    if (at < 0)
        return {};
    const QByteArray dominio = QUrl::toAce(indirizzo.mid(at + 1));
    if (dominio.isEmpty())
        return {};
    return indirizzo.left(at).toUtf8() + '@' + dominio;
}

} // namespace IntestazioneEmail
