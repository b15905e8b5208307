/*
 * Follows an electronic invoice from raw bytes to its JSON payload: base64, signed and ZIP
 * wrappers are opened, the root element is cut out, the XML becomes a tree, and the tree's bodies
 * become payloads. Golden folders fix the end result, and other tables fix the exact sentence
 * shown for a file that cannot be read. Several tests run a quick route and a library route on the
 * same input and require the same answer: the direct XML reading against QXmlStreamReader, the
 * envelope walk against OpenSSL, and the amount and base64 shortcuts against full conversions. A
 * change to one route must therefore keep step with the other, refusals included.
 */
#include "core/json.h"
#include "core/readers/envelope_readers.h"
#include "core/readers/fattura_xml_reader.h"
#include "core/readers/xml_tree.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <bit>

namespace {

QString fixtures()
{
    return QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture");
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return f.readAll();
}

QByteArray inputOf(const QString& folder)
{
    const QStringList inputs = QDir(folder).entryList({"input.*"}, QDir::Files);
    // The extension is free, but none or two input files would make the choice arbitrary, so the
    // run ends here. This also happens while a _data slot is still building its rows, as in
    // unreadableFilesSayWhy_data.
    if (inputs.size() != 1)
        qFatal("%s needs exactly one input file", qPrintable(folder));
    return readAll(QDir(folder).filePath(inputs.first()));
}

// Takes the two steps, bytes to XML and XML to payload, that leggi does in one call. A refusal at
// either step gives the text "null", which equals an expected.json holding null.
QByteArray payloadJson(const QByteArray& bytes)
{
    const auto& reader = FatturaXmlReader::instance();
    const auto xml = reader.xmlDaBytes(bytes);
    if (!xml)
        return "null";
    const auto payload = reader.payloadDaXml(*xml);
    return payload ? Json::write(*payload) : QByteArray("null");
}

// Returns the refusal message as the exception carries it, or an empty string when the bodies are
// accepted. The parsed bodies themselves are dropped.
QString parseFailure(const QString& xml)
{
    const auto doc = XmlTree::parse(xml);
    if (!doc)
        return QStringLiteral("not XML");
    try {
        FatturaXmlReader::parseFattura(*doc);
    } catch (const FatturaXmlError& e) {
        return e.message();
    }
    return {};
}

// Every element's name, inner text and first child, or "none" for a refused text.
QString treeShape(const std::optional<XmlTree>& tree)
{
    if (!tree)
        return QStringLiteral("none");
    QString out;
    for (int i = 0; i < tree->size(); ++i) {
        // The name looked up under element i is borrowed from element i + 1. The last element has
        // no follower and asks for "-", which no element can be called, since an XML name cannot
        // start with a hyphen.
        const QStringView next = i + 1 < tree->size() ? tree->name(i + 1) : QStringView(u"-");
        out += tree->name(i) + u'[' + tree->innerText(i) + u']' + QString::number(tree->first(i, next)) + u'\n';
    }
    return out;
}

// The payload of a tree's first body as JSON, "refused: " and why, or "none" for no tree.
QByteArray payloadOf(const std::optional<XmlTree>& tree)
{
    if (!tree)
        return "none";
    try {
        const QList<FatturaXml> bodies = FatturaXmlReader::parseFattura(*tree);
        // A written payload is an object and starts with '{', while "none", "no body" and
        // "refused: " do not. The later startsWith('{') checks rely on this to tell an accepted
        // document from a refused one.
        return bodies.isEmpty() ? QByteArray("no body") : Json::write(bodies.first().payload);
    } catch (const FatturaXmlError& e) {
        return "refused: " + e.message().toUtf8();
    }
}

// The description goes in without escaping, so callers can pass references, comments, CDATA or
// broken markup. Other helpers and rows edit the result by replacing exact pieces of it, such as
// xmlns:p="u", <Numero> and the closing root tag. If one of these is respelled here, the
// replacement finds nothing and the row tests the plain invoice.
QString smallInvoice(const QString& descrizione)
{
    return QStringLiteral("<p:FatturaElettronica xmlns:p=\"u\"><FatturaElettronicaHeader/><FatturaElettronicaBody>"
                          "<DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento><Data>2025-03-07</Data>"
                          "<Numero>7</Numero></DatiGeneraliDocumento><DatiBeniServizi><DettaglioLinee>"
                          "<Descrizione>%1</Descrizione><Quantita>2,00</Quantita><PrezzoUnitario>5.50</PrezzoUnitario>"
                          "<AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee></DatiBeniServizi>"
                          "</FatturaElettronicaBody></p:FatturaElettronica>")
        .arg(descrizione);
}

// The small invoice with `count` attributes more on its root, each made by `attribute` from its number.
QString attributes(int count, const QString& attribute)
{
    QString extra;
    // Each name carries its number, so no two are equal and a refusal cannot come from a repeated
    // attribute. The leading blank lets the result be put straight after a tag name or another
    // attribute.
    for (int i = 0; i < count; ++i)
        extra += u' ' + attribute.arg(i);
    return extra;
}
QString withAttributes(int count, const QString& attribute, const QString& descrizione = QStringLiteral("x"))
{
    return smallInvoice(descrizione)
        .replace(QStringLiteral("xmlns:p=\"u\""), QStringLiteral("xmlns:p=\"u\"") + attributes(count, attribute));
}

} // namespace

class TestFatturaXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each folder holds one input file and the payload it must give (null for none).
    void goldenFolders_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir dir(fixtures());
        // Folders are read from disk, so a new case needs only a folder with its input and
        // expected.json.
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // This folder is no case of its own: it holds the plain base.xml that
            // wrappersGiveTheDocumentText compares with.
            if (name != u"sorgenti")
                QTest::newRow(qPrintable(name)) << dir.filePath(name);
        }
    }
    void goldenFolders()
    {
        QFETCH(QString, folder);
        const QByteArray expected = Json::write(Json::parse(readAll(folder + QStringLiteral("/expected.json"))));
        QCOMPARE(payloadJson(inputOf(folder)), expected);
    }

    // Every wrapper gives back the document itself, byte for byte once decoded.
    void wrappersGiveTheDocumentText_data()
    {
        QTest::addColumn<QString>("folder");
        // The names are listed by hand because these folders must wrap the same base.xml; a folder
        // holding another invoice would fail here.
        for (const char* name :
             {"p7m_der", "p7m_der_a_pezzi", "p7m_base64_righe", "p7m_base64_riga_unica", "p7m_troncato", "p7m_pem",
              "zip_p7m", "zip_piu_voci", "zip_voce_rifiutata", "zip_troppe_voci"})
            QTest::newRow(name) << fixtures() + u'/' + QLatin1String(name);
    }
    void wrappersGiveTheDocumentText()
    {
        QFETCH(QString, folder);
        // The reference is cut as well, because xmlDaBytes returns only the root element, without
        // what stands before or after it.
        const auto plain = FatturaXmlReader::ritagliaFattura(
            QString::fromUtf8(readAll(fixtures() + QStringLiteral("/sorgenti/base.xml"))));
        // Two empty optionals compare equal, so without this check a failed cut of the reference
        // would let a failed unwrapping pass.
        QVERIFY(plain);
        QCOMPARE(FatturaXmlReader::instance().xmlDaBytes(inputOf(folder)), plain);
    }

    void cutFindsTheRootElementOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        QTest::newRow("around") << "junk<?x?><FatturaElettronica a=\"1\"><b/></FatturaElettronica>tail"
                                << "<FatturaElettronica a=\"1\"><b/></FatturaElettronica>";
        QTest::newRow("prefix") << "<ns_2:FatturaElettronica><x/></ns_2:FatturaElettronica>"
                                << "<ns_2:FatturaElettronica><x/></ns_2:FatturaElettronica>";
        // The cut runs to the last closing tag and not to the first, so the "2" between the two
        // stays in.
        QTest::newRow("last closing tag") << "<FatturaElettronica>1</FatturaElettronica>2</FatturaElettronica>"
                                          << "<FatturaElettronica>1</FatturaElettronica>2</FatturaElettronica>";
        QTest::newRow("header is not the root") << "<FatturaElettronicaHeader></FatturaElettronicaHeader>" << QString();
        QTest::newRow("tab after name") << "<FatturaElettronica\t></FatturaElettronica>"
                                        << "<FatturaElettronica\t></FatturaElettronica>";
        QTest::newRow("line break after name, blank in end tag")
            << "<?xml?>\r\n<p:FatturaElettronica\r\n  xmlns:p=\"u\"><x/></p:FatturaElettronica \n>"
            << "<p:FatturaElettronica\r\n  xmlns:p=\"u\"><x/></p:FatturaElettronica \n>";
        // The name must end where the root's name ends. A longer name that only begins with it,
        // here followed by a line break, is another element.
        QTest::newRow("other element of that name start")
            << "<FatturaElettronicaSemplificata\n></FatturaElettronicaSemplificata>" << QString();
        QTest::newRow("closing before opening") << "</FatturaElettronica><FatturaElettronica >" << QString();
        QTest::newRow("no tag") << "FatturaElettronica FatturaElettronica>" << QString();
        QTest::newRow("doctype before the root")
            << "<!DOCTYPE x><FatturaElettronica ></FatturaElettronica>" << QString();
    }
    void cutFindsTheRootElementOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        // An empty cut column stands for a refusal, since a null and an empty QString compare
        // equal.
        QCOMPARE(FatturaXmlReader::ritagliaFattura(text).value_or(QString()), cut);
    }

    // A file that cannot be shown says why, in one sentence the user reads as it stands.
    void unreadableFilesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray der = inputOf(fixtures() + QStringLiteral("/p7m_der"));
        const QByteArray pem = inputOf(fixtures() + QStringLiteral("/p7m_pem"));
        QTest::newRow("empty") << QByteArray(" \n") << "Il file è vuoto.";
        QTest::newRow("not an invoice") << QByteArray("<html><body>ciao</body></html>")
                                        << "Il file non contiene una fattura elettronica.";
        // A third of the DER file still begins like an envelope, so the answer speaks of damage
        // and not of a file without an invoice.
        QTest::newRow("damaged envelope")
            << der.left(der.size() / 3) << "La busta firmata (.p7m) è danneggiata: non riesco a estrarne la fattura.";
        // The closing armour line is put back after the cut, so the frame is complete and only the
        // content inside it is short.
        QTest::newRow("damaged armoured envelope")
            << pem.left(pem.size() / 3) + "\n-----END CMS-----\n"
            << "La busta firmata (.p7m) è danneggiata: non riesco a estrarne la fattura.";
        QTest::newRow("simplified invoice") << QByteArray("<p:FatturaElettronicaSemplificata versione=\"FSM10\"/>")
                                            << "È una fattura semplificata, che non so ancora mostrare in anteprima.";
        QTest::newRow("doctype") << inputOf(fixtures() + QStringLiteral("/doctype_entita"))
                                 << "Il file dichiara un DOCTYPE o delle entità, che per sicurezza non leggo.";
        QTest::newRow("damaged zip") << QByteArray("PK\x03\x04 non un archivio")
                                     << "L'archivio ZIP è danneggiato e non si apre.";
        QTest::newRow("zip of refused entries")
            << inputOf(fixtures() + QStringLiteral("/zip_annidato"))
            << "L'archivio ZIP non contiene una fattura leggibile: le voci troppo grandi, "
               "danneggiate o che sono a loro volta archivi non le apro.";
        QTest::newRow("malformed") << QByteArray("<FatturaElettronica><a></b></FatturaElettronica>")
                                   << "L'XML della fattura è malformato e non si può leggere.";
        // leggi gives the sentence with a capital first letter, while refusedBodiesSayWhy gets the
        // same wording in lower case straight from the exception.
        QTest::newRow("refused body") << inputOf(fixtures() + QStringLiteral("/data_illeggibile"))
                                      << "Documento 1 con data illeggibile (\"15/03/2024\"): non lo importo.";
        QTest::newRow("no body") << QByteArray("<FatturaElettronica><FatturaElettronicaHeader/></FatturaElettronica>")
                                 << "La fattura non contiene nessun documento.";
        // Both of these documents are well-formed apart from their size, as each name is distinct.
        // They are turned away by the limits that attributesAreBoundedPerElement measures, and the
        // user gets the same sentence as for malformed XML.
        QTest::newRow("100,000 attributes on one element")
            << withAttributes(100000, QStringLiteral("a%1=\"1\"")).toUtf8()
            << "L'XML della fattura è malformato e non si può leggere.";
        QTest::newRow("100,000 namespace declarations on one element")
            << withAttributes(100000, QStringLiteral("xmlns:n%1=\"u\"")).toUtf8()
            << "L'XML della fattura è malformato e non si può leggere.";
    }
    void unreadableFilesSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const LetturaFattura lettura = FatturaXmlReader::instance().leggi(bytes);
        QVERIFY(!lettura.payload);
        QCOMPARE(lettura.motivo, reason);
    }

    // The reading at once gives what the two steps give, and no reason.
    void readingAtOnceAgrees()
    {
        const QByteArray bytes = inputOf(fixtures() + QStringLiteral("/cassa_previdenziale"));
        const LetturaFattura lettura = FatturaXmlReader::instance().leggi(bytes);
        QVERIFY(lettura.payload);
        // Two refusals cannot agree here, because the payload has been checked just before. The
        // comparison is between real payloads, one from leggi and one from the separate steps.
        QCOMPARE(Json::write(*lettura.payload), payloadJson(bytes));
        QVERIFY(lettura.motivo.isEmpty());
    }

    void refusedBodiesSayWhy_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        // The root is called F because parseFattura goes by the elements inside it; the root's
        // name matters to ritagliaFattura, which is not called here.
        QTest::newRow("date")
            << "<F><FatturaElettronicaBody><DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento>"
               "<Data>15/03/2024</Data><Numero>5</Numero></DatiGeneraliDocumento></FatturaElettronicaBody></F>"
            << "documento 5 con data illeggibile (\"15/03/2024\"): non lo importo.";
        // This body lacks both date and type, and the message names the date, so the date is
        // checked first. The next row needs a valid date to reach the type check.
        QTest::newRow("no date, no number") << "<F><FatturaElettronicaBody/></F>"
                                            << "documento senza numero con data illeggibile (\"\"): non lo importo.";
        QTest::newRow("type")
            << "<F><FatturaElettronicaBody><DatiGeneraliDocumento><Data>2024-03-15</Data>"
               "</DatiGeneraliDocumento></FatturaElettronicaBody></F>"
            << "documento senza numero senza TipoDocumento (TD01, TD04…): non lo importo, perché se fosse "
               "una nota di credito sommerebbe invece di sottrarre.";
    }
    void refusedBodiesSayWhy()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        QCOMPARE(parseFailure(xml), message);
    }

    // The direct reading of plain XML and QXmlStreamReader's give the same tree or refuse alike.
    void treeReadingsAgree_data()
    {
        // The rows do not say whether a text is accepted, only that both readings agree on it.
        // When both refuse it, treeShape gives "none" on each side.
        QTest::addColumn<QString>("xml");
        QTest::newRow("prefix, attributes")
            << "<p:F xmlns:p='u' v=\"1\"><H><a>x y</a><b/><c k = 'v' >t<d>u</d>w</c ></H></p:F>";
        QTest::newRow("blanks around") << " \n<F>\n  <A> 1 </A>\n</F>\n ";
        QTest::newRow("accents") << QStringLiteral("<F><A>Società à</A></F>");
        QTest::newRow("carriage return") << "<F><A>a\r\nb\rc</A></F>";
        QTest::newRow("entities") << "<F><A>R &amp; F &#233;</A></F>";
        QTest::newRow("cdata and comment") << "<F><A><![CDATA[<x>]]><!--c-->z</A></F>";
        QTest::newRow("declaration") << "<?xml version=\"1.0\"?><F><A>1</A></F>";
        QTest::newRow("doctype") << "<!DOCTYPE F><F/>";
        QTest::newRow("unknown entity") << "<F>&x;</F>";
        QTest::newRow("mismatched tags") << "<F><A></B></F>";
        QTest::newRow("unclosed") << "<F><A>1</A>";
        QTest::newRow("two roots") << "<F/><G/>";
        QTest::newRow("text after root") << "<F/>x";
        QTest::newRow("repeated attribute") << "<F a='1' a='2'/>";
        QTest::newRow("attributes not apart") << "<F a='1'b='2'/>";
        QTest::newRow("two prefixes") << "<a:b:c/>";
        QTest::newRow("cdata end in text") << "<F>]]></F>";
        QTest::newRow("control character") << "<F>\x01</F>";
        QTest::newRow("lt in attribute") << "<F a='<'/>";
        // XML allows a blank after the name in an end tag, as </c > in the first row shows, but
        // not before it.
        QTest::newRow("blank in end tag") << "<F></ F>";
        QTest::newRow("empty") << "";
    }
    void treeReadingsAgree()
    {
        QFETCH(QString, xml);
        QCOMPARE(treeShape(XmlTree::parse(xml)), treeShape(XmlTree::parseWithStreamReader(xml)));
    }

    // Attributes are bounded per element, namespace declarations included, before
    // and whatever the stream reader is asked; what lies in quotes, comments and
    // CDATA is no attribute.
    void attributesAreBoundedPerElement_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("read");
        const QString attribute = QStringLiteral("a%1=\"1\"");
        const QString declaration = QStringLiteral("xmlns:n%1=\"u\"");
        // The root declares xmlns:p already.
        QTest::newRow("63 more attributes") << withAttributes(63, attribute) << true;
        QTest::newRow("64 more attributes") << withAttributes(64, attribute) << false;
        // Declarations have a lower limit of their own. With xmlns:p, 31 more make 32 and pass,
        // while 32 more make 33 and fail, although 33 attributes alone would be well within
        // bounds.
        QTest::newRow("31 more declarations") << withAttributes(31, declaration) << true;
        QTest::newRow("32 more declarations") << withAttributes(32, declaration) << false;
        // 31 declarations, xmlns:p and the default namespace make 33, one over the limit.
        QTest::newRow("the default namespace counts")
            << withAttributes(31, declaration)
                   .replace(QStringLiteral("xmlns:p="), QStringLiteral("xmlns=\"d\" xmlns:p="))
            << false;
        // The direct reading leaves a text with an emoji to the stream reader, as
        // directReadingDeclines shows, so this row checks the limit on that road.
        QTest::newRow("64 more after an emoji")
            << withAttributes(64, attribute, QStringLiteral("Torta \U0001F382")) << false;
        QTest::newRow("64 more, blanks around '='") << withAttributes(64, QStringLiteral("a%1 =\n '1'")) << false;
        // An inner element starts with no attribute of its own, so it takes 65 to pass the limit
        // of 64, where the root needs only 64 more.
        QTest::newRow("64 more on an inner element")
            << smallInvoice(QStringLiteral("x"))
                   .replace(QStringLiteral("<Numero>"), QStringLiteral("<Numero") + attributes(65, attribute) + u'>')
            << false;
        // The comment and the CDATA section hold 100 equals signs each, and the value of q another
        // 100 with as many '>'. The root still has just two attributes, so counting signs without
        // regard to quotes would wrongly refuse it.
        QTest::newRow("'=' and '>' in quotes, comments and CDATA")
            << smallInvoice(
                   QStringLiteral("<!-- %1 --><![CDATA[%1]]>").arg(QString(QStringLiteral("b=1 ")).repeated(100)))
                   .replace(QStringLiteral("xmlns:p=\"u\""),
                            QStringLiteral("xmlns:p=\"u\" q='%1'").arg(QString(QStringLiteral("=> ")).repeated(100)))
            << true;
        // Each of the 40 attributes holds three equals signs, two of them inside quotes. That
        // makes 120 signs but, with xmlns:p, only 41 attributes.
        QTest::newRow("after an emoji, quotes hiding '='")
            << withAttributes(40, QStringLiteral("a%1='x=y=z'"), QStringLiteral("Torta \U0001F382")) << true;
    }
    void attributesAreBoundedPerElement()
    {
        QFETCH(QString, xml);
        QFETCH(bool, read);
        // The limit has to hold on each entry: the usual parse, the stream reader called alone,
        // and the whole reading from bytes.
        QCOMPARE(XmlTree::parse(xml).has_value(), read);
        QCOMPARE(XmlTree::parseWithStreamReader(xml).has_value(), read);
        QCOMPARE(FatturaXmlReader::instance().leggi(xml.toUtf8()).payload.has_value(), read);
    }

    // The direct reading, where it takes a document, gives the payload the stream reader gives.
    void bothReadingsGiveOnePayload_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir dir(fixtures());
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (name != u"sorgenti")
                QTest::newRow(qPrintable(name)) << dir.filePath(name);
        }
    }
    void bothReadingsGiveOnePayload()
    {
        QFETCH(QString, folder);
        const QByteArray bytes = inputOf(folder);
        // When no invoice comes out of the bytes, the raw text goes to the parsers instead, and
        // the same holds for a cut that fails. Folders with refused input are thus compared as
        // well.
        const QString text = FatturaXmlReader::instance().xmlDaBytes(bytes).value_or(QString::fromUtf8(bytes));
        const QString document = FatturaXmlReader::ritagliaFattura(text).value_or(text);
        const QByteArray reference = payloadOf(XmlTree::parseWithStreamReader(document));
        // The direct reading may decline a document, and then there is nothing to compare. The
        // check after this one still holds parse to the reference, whichever reading it ends up
        // using.
        if (const auto direct = XmlTree::parseDirect(document))
            QCOMPARE(payloadOf(direct), reference);
        QCOMPARE(payloadOf(XmlTree::parse(document)), reference);
    }

    // References, line ends of every kind, comments and CDATA are read directly, as the stream reader reads them.
    void directReadingTakes_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("entity reference") << smallInvoice(QStringLiteral("Rossi &amp; figli"));
        QTest::newRow("five entities") << smallInvoice(QStringLiteral("&lt;a&gt; &quot;b&quot; &apos;c&apos; &amp;"));
        QTest::newRow("character references") << smallInvoice(QStringLiteral("Societ&#224; &#xE8; &#x2014;"));
        QTest::newRow("cdata") << smallInvoice(QStringLiteral("<![CDATA[a < b]]>"));
        // XML turns both \r\n and a lone \r into \n, inside CDATA too, so the direct reading has
        // to do it there as well.
        QTest::newRow("cdata with carriage returns") << smallInvoice(QStringLiteral("<![CDATA[a\r\nb\rc]]>"));
        QTest::newRow("comment") << smallInvoice(QStringLiteral("Consu<!-- x -->lenza"));
        QTest::newRow("carriage return") << smallInvoice(QStringLiteral("riga uno\r\nriga due\rtre"));
        QTest::newRow("windows line ends")
            << smallInvoice(QStringLiteral("x")).replace(QStringLiteral(">"), QStringLiteral(">\r\n  "));
        // The new attribute follows a line break, and its value holds two references and a bare
        // carriage return, so references and line ends are met inside a tag and not only in text.
        QTest::newRow("references in attributes")
            << smallInvoice(QStringLiteral("x"))
                   .replace(QStringLiteral("xmlns:p=\"u\""), QStringLiteral("xmlns:p=\"u\"\r\n  a=\"&quot;&#38;\r\""));
        // The block becomes the last child of the root, after the body. It brings its own
        // namespace prefix and references to quotes in both an attribute and a text.
        QTest::newRow("signature block")
            << smallInvoice(QStringLiteral("x"))
                   .replace(
                       QStringLiteral("</p:FatturaElettronica>"),
                       QStringLiteral(
                           "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"&quot;s1&quot;\"><ds:XPath>"
                           "not(ancestor-or-self::ds:Signature) and @Id=&quot;x&quot;</ds:XPath></ds:Signature></p:FatturaElettronica>"));
    }
    void directReadingTakes()
    {
        QFETCH(QString, xml);
        const auto direct = XmlTree::parseDirect(xml);
        // Agreement is not enough here: the direct reading must take the text itself. Otherwise a
        // decline could go unnoticed, since parse would still give the right result through the
        // stream reader.
        QVERIFY(direct);
        const auto reference = XmlTree::parseWithStreamReader(xml);
        QCOMPARE(treeShape(direct), treeShape(reference));
        const QByteArray payload = payloadOf(reference);
        // Makes sure that a payload is compared; two identical refusals would also be equal.
        QVERIFY(payload.startsWith('{'));
        QCOMPARE(payloadOf(direct), payload);
    }

    // What the direct reading does not take, it leaves to the stream reader whole.
    void directReadingDeclines_data()
    {
        QTest::addColumn<QString>("xml");
        // Tells what the stream reader makes of the text once the direct reading has declined it:
        // true for a payload, false for a refusal. Declining is therefore no verdict on the
        // document.
        QTest::addColumn<bool>("read");
        QTest::newRow("latin-1 declaration")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + smallInvoice(QStringLiteral("Caffè"))
            << true;
        QTest::newRow("byte-order mark") << QChar(0xFEFF) + smallInvoice(QStringLiteral("Consulenza")) << true;
        QTest::newRow("emoji") << smallInvoice(QStringLiteral("Torta \U0001F382")) << true;
        QTest::newRow("processing instruction") << smallInvoice(QStringLiteral("a<?pi x?>b")) << true;
        // XML predefines five entities and nbsp is not one of them; with no DTD to declare it, the
        // document is refused.
        QTest::newRow("other entity") << smallInvoice(QStringLiteral("a&nbsp;b")) << false;
        QTest::newRow("reference to a control character") << smallInvoice(QStringLiteral("a&#1;b")) << false;
        QTest::newRow("unterminated reference") << smallInvoice(QStringLiteral("a &amp b")) << false;
        QTest::newRow("double hyphen in a comment") << smallInvoice(QStringLiteral("a<!-- x -- y -->b")) << false;
    }
    void directReadingDeclines()
    {
        QFETCH(QString, xml);
        QFETCH(bool, read);
        QVERIFY(!XmlTree::parseDirect(xml));
        const QByteArray reference = payloadOf(XmlTree::parseWithStreamReader(xml));
        QCOMPARE(reference.startsWith('{'), read);
        QCOMPARE(payloadOf(XmlTree::parse(xml)), reference);
    }

    // The quick walk of a signed envelope finds the content OpenSSL's reader finds, or leaves the envelope to it.
    void envelopeWalkAgreesWithOpenSsl_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("walked");
        const QByteArray der = inputOf(fixtures() + QStringLiteral("/p7m_der"));
        const QByteArray base64 = inputOf(fixtures() + QStringLiteral("/p7m_base64_righe"));
        QByteArray otherType = der;
        // The index fits an outer length written in two bytes: four bytes of sequence header, two
        // of type header and nine of identifier put its last byte at 14. A new fixture of another
        // size class would move it.
        otherType[14] = 0x01; // the last byte of the signed-data type: plain data instead
        QTest::newRow("der") << der << true;
        // If the decoding failed, the empty bytes would not be walked and the row would fail, so
        // this checks the decoder too.
        QTest::newRow("base64, decoded") << EnvelopeReaders::base64Compact(QByteArrayView(base64)).value_or("") << true;
        // False means only that the quick walk leaves the envelope alone.
        // wrappersGiveTheDocumentText still expects the full document from this input and from the
        // truncated one.
        QTest::newRow("chunked content") << inputOf(fixtures() + QStringLiteral("/p7m_der_a_pezzi")) << false;
        QTest::newRow("truncated") << inputOf(fixtures() + QStringLiteral("/p7m_troncato")) << false;
        QTest::newRow("byte after the end") << der + '\0' << false;
        QTest::newRow("other content type") << otherType << false;
        QTest::newRow("plain xml") << inputOf(fixtures() + QStringLiteral("/piana")) << false;
    }
    void envelopeWalkAgreesWithOpenSsl()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, walked);
        const auto content = EnvelopeReaders::signedContent(bytes);
        QCOMPARE(bool(content), walked);
        // The content is compared only where the walk found some; for the other rows, declining is
        // the whole expectation.
        if (content)
            QCOMPARE(std::optional<QByteArray>(content->toByteArray()), EnvelopeReaders::cmsContent(bytes));
    }

    // Amounts read on the quick road come out bit for bit as the library's full conversion gives them.
    void amountsMatchFullConversion_data()
    {
        QTest::addColumn<QString>("text");
        // The rows vary what a shortcut could get wrong: comma or point, 15 and 16 digits, fifteen
        // decimals, a negative zero and a point with nothing after it.
        for (const char* t : {"0.1", "0.07", "19,99", "-0.30", "2.675", "1234567.89", "999999999999.999",
                              "123456789012345", "1234567890123456", "0.000000000000001", "-0", "7."})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void amountsMatchFullConversion()
    {
        QFETCH(QString, text);
        const auto n = FatturaXmlReader::toNum(text);
        QVERIFY(n);
        const double full = QString(text).replace(u',', u'.').toDouble();
        // The bits are compared because QCOMPARE on doubles allows a small difference and -0.0
        // equals 0.0 as a number. Either would hide a wrong last digit or a lost sign.
        QCOMPARE(std::bit_cast<quint64>(*n), std::bit_cast<quint64>(full));
    }

    // Base64 read in one pass gives what compacting the text and the library's decoder give, refusals included.
    void base64AsTheLibraryReadsIt_data()
    {
        // No result is written in the table: the overload for bytes must agree with the one for
        // QString, on refusals as well. For instance, "QQ==" stands for "A" and "QUI=" for "AB".
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("signed file, broken lines") << inputOf(fixtures() + QStringLiteral("/p7m_base64_righe"));
        QTest::newRow("signed file, one line") << inputOf(fixtures() + QStringLiteral("/p7m_base64_riga_unica"));
        QTest::newRow("two padding") << QByteArray("QQ==");
        QTest::newRow("one padding") << QByteArray("QUI=");
        QTest::newRow("blanks everywhere") << QByteArray(" Q U\r\nJ D\t= \n");
        QTest::newRow("no padding, whole") << QByteArray("QUJD");
        QTest::newRow("no padding, short") << QByteArray("QUI");
        QTest::newRow("three padding") << QByteArray("Q===");
        QTest::newRow("padding inside") << QByteArray("QQ==QUJD");
        QTest::newRow("padding then letter") << QByteArray("QU=I");
        QTest::newRow("url alphabet") << QByteArray("-_-_");
        // The no-break space is one character in a QString but two bytes, C2 A0, in the raw text,
        // so the two overloads see different input here.
        QTest::newRow("wide blank") << QByteArray("QUJD\xc2\xa0");
        QTest::newRow("blanks only") << QByteArray(" \n");
        QTest::newRow("xml") << inputOf(fixtures() + QStringLiteral("/piana"));
    }
    void base64AsTheLibraryReadsIt()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(EnvelopeReaders::base64Compact(QByteArrayView(text)),
                 EnvelopeReaders::base64Compact(QString::fromUtf8(text)));
    }

    void numbersAndDates_data()
    {
        QTest::addColumn<QString>("text");
        // An empty string in either column means that the text must be refused as a number or as a
        // date. Each text is put to both readers, so a date is also checked to be no number.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::newRow("comma") << "2,5"
                               << "2.5"
                               << "";
        // Stricter than the bank statement reader, whose parseNum takes "1.234,56" as 1234.56;
        // here thousands marks are refused.
        QTest::newRow("thousands") << "1.234,56"
                                   << ""
                                   << "";
        QTest::newRow("no nan") << "NaN"
                                << ""
                                << "";
        QTest::newRow("exponent") << "+1e3"
                                  << "1000"
                                  << "";
        QTest::newRow("point first") << "-.5"
                                     << "-0.5"
                                     << "";
        QTest::newRow("point last") << "5."
                                    << "5"
                                    << "";
        QTest::newRow("bare exponent") << "1e"
                                       << ""
                                       << "";
        QTest::newRow("sign alone") << "-"
                                    << ""
                                    << "";
        QTest::newRow("date and time") << "2024-03-15T10:00:00"
                                       << ""
                                       << "2024-03-15";
        // 30 February is refused outright, while EstrattoContoReader::parseData carries such days
        // over into March.
        QTest::newRow("no such day") << "2024-02-30"
                                     << ""
                                     << "";
    }
    void numbersAndDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QFETCH(QString, date);
        const auto n = FatturaXmlReader::toNum(text);
        // QString::number writes six significant digits by default, enough for these short values;
        // exactness is left to amountsMatchFullConversion.
        QCOMPARE(n ? QString::number(*n) : QString(), number);
        const auto d = FatturaXmlReader::parseData(text);
        QCOMPARE(d ? d->toString(Qt::ISODate) : QString(), date);
    }
};

QTEST_GUILESS_MAIN(TestFatturaXml)
#include "test_fattura_xml.moc"
