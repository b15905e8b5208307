// Mail header lines built from any text a caller gives: never a control
// character, never a line over 78, never a word a reader would decode twice.
#include "core/rules/intestazione_email.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// What a reader shows: the header unfolded and its encoded words decoded, the
// blanks between two adjacent encoded words dropped.
QString ieLeggi(const QByteArray& riga)
{
    QByteArray valore = riga.mid(riga.indexOf(':') + 1);
    // Only a CRLF followed by a space counts as a fold. A break without that space would start a
    // new header; it stays in the result and makes the checks on it fail.
    valore.replace("\r\n ", " ");
    valore = valore.trimmed();
    static const QRegularExpression parola(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    // The two groups put the delimiters back, so only the blanks between neighbouring words go. A
    // text split over several encoded words then reads back without added spaces.
    static const QRegularExpression tra(QStringLiteral("(\\?=)\\s+(=\\?)"));
    QString t = QString::fromLatin1(valore).replace(tra, QStringLiteral("\\1\\2"));
    QString out;
    qsizetype da = 0;
    for (auto it = parola.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += t.mid(da, m.capturedStart() - da);
        // Each word is decoded from UTF-8 on its own, so a character whose bytes were split
        // between two words would come out damaged and fail the comparison.
        out += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        da = m.capturedEnd();
    }
    return out + t.mid(da);
}

} // namespace

class TestIntestazioneEmail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void righeEntro78SenzaControlli_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("letto");
        QTest::newRow("plain") << "Studio Lunari"
                               << "Studio Lunari";
        // Each run of control characters inside the name, CR LF as well as NUL and tab, must read
        // as one space, while the two at the end must leave nothing.
        QTest::newRow("line breaks and NUL") << QStringLiteral("Studio\r\nBcc: x@altrove.it") + QChar(0) +
                                                    QStringLiteral("\tLunari") + QChar(0x85) + QChar(0x7f)
                                             << "Studio Bcc: x@altrove.it Lunari";
        // With no blank inside it to fold at, a word longer than a whole line still has to come
        // back in one piece.
        QTest::newRow("89-character word") << QStringLiteral("Studio ") + QString(89, QLatin1Char('x'))
                                           << QStringLiteral("Studio ") + QString(89, QLatin1Char('x'));
        // "From: " and 72 characters make exactly 78, while "Subject: " and 72 make 81, so the
        // second cannot stay on one unfolded line.
        QTest::newRow("72-character word fits plain") << QString(72, QLatin1Char('y')) << QString(72, QLatin1Char('y'));
        // Copied into the header as it is, this name would be decoded by ieLeggi and no longer
        // match what was typed.
        QTest::newRow("encoded word typed as a name") << "=?UTF-8?B?SGFja2Vk?= Srl"
                                                      << "=?UTF-8?B?SGFja2Vk?= Srl";
        QTest::newRow("accented") << "Caffè Nicolò & Figli"
                                  << "Caffè Nicolò & Figli";
    }
    void righeEntro78SenzaControlli()
    {
        QFETCH(QString, nome);
        QFETCH(QString, letto);
        for (const QByteArray& riga :
             {IntestazioneEmail::indirizzo("From", nome, QStringLiteral("noreply@brivana.local")),
              IntestazioneEmail::testo("Subject", nome)}) {
            QVERIFY(riga.endsWith("\r\n"));
            const QByteArray corpo = riga.chopped(2);
            for (const QByteArray& l : corpo.split('\n')) {
                // Splitting at LF leaves a CR on each line but the last, whose CRLF was chopped
                // above. Only one is removed, so a stray CR still fails the range check.
                const QByteArray r = l.endsWith('\r') ? l.chopped(1) : l;
                QVERIFY2(r.size() <= 78, r.constData());
                for (const char c : r)
                    QVERIFY2(uchar(c) >= 0x20 && uchar(c) < 0x7f, r.constData());
            }
            const QString visto = ieLeggi(corpo);
            const QString atteso = riga.startsWith("From") ? letto + QStringLiteral(" <noreply@brivana.local>") : letto;
            QCOMPARE(visto, atteso);
            // Base64 can carry a control character past the byte check above, so the decoded text
            // is checked as well, including ones beyond ASCII such as 0x85.
            for (const QChar c : visto)
                QVERIFY(c.category() != QChar::Other_Control);
        }
    }
};

QTEST_GUILESS_MAIN(TestIntestazioneEmail)
#include "test_intestazione_email.moc"
