// The FatturaPA reader (leggi: the document found and read) over a corpus of 2,000 files
// rendered by the local backend's writer, 1 to 200 rows each, in five forms:
// prefixed root (as the writer gives it), plain root, signed .p7m in DER, the
// same in Base64 with line breaks, and a ZIP holding the XML. Prints MB/s and
// µs per file for the whole corpus and for its plain-XML part; with --xml DIR it
// writes that part there, for a peer reader to time the same files, and with
// --tutti DIR every file of the corpus. A second corpus of 500 plain files is
// written as real issuers' tools write them: Windows line ends, a comment, a
// supplier named "Rossi & Figli", entities and character references in the
// texts, a signature block whose attributes and XPath hold "&quot;"; --reale
// DIR writes it out. --cartella DIR also times every .xml file of DIR (the
// golden folders' plain files, for one). With --file PATH [--volte N] it only
// reads that one file N times (for callgrind and perf). Last, two hostile files
// of 100,000 attributes (or namespace declarations) on one element, refused.
#include "metro.h"
#include "core/readers/fattura_xml_reader.h"
#include "localbackend/functions/fatturapa_payload.h"
#include "localbackend/functions/fatturapa_writer.h"
#include "support/parti_di_prova.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kFile = 2000;
// Passes a figure is the median of: enough that a burst of load on a shared machine does not set it.
constexpr int kPassate = 7;
const char* const kForme[] = {"prefisso", "piana", "p7m DER", "p7m Base64", "zip"};
const char* const kEstensioni[] = {"xml", "xml", "xml.p7m", "xml.p7m.b64", "zip"};

struct FileCorpus
{
    QByteArray bytes;
    int forma = 0;
    int righe = 0;
};

ValueMap payload(int n, int righe)
{
    ValueList r;
    for (int i = 0; i < righe; ++i) {
        r.append(
            ValueMap{{"descrizione", QStringLiteral("Consulenza di progetto, fase %1: analisi e revisione").arg(i + 1)},
                     {"quantita", double(1 + i % 4)},
                     {"prezzoUnitario", 45.0 + (i * 37) % 400},
                     {"aliquota", i % 7 == 0 ? 10.0 : 22.0}});
    }
    const ValueMap cedente = cedenteStudioLunari();
    ValueMap cliente = clienteOfficineGallo();
    cliente.insert(QStringLiteral("denominazione"), QStringLiteral("Cliente %1 Srl").arg(n % 97));
    const ValueMap pagamento{{"modalita", "MP05"},
                             {"iban", "IT60X0542811101000000123456"},
                             {"beneficiario", "Studio Lunari"}};
    return ValueMap{{"tipoDocumento", "TD01"}, {"numero", QStringLiteral("%1/2025").arg(n + 1)},
                    {"data", "2025-03-07"},    {"cedente", cedente},
                    {"cessionario", cliente},  {"righe", r},
                    {"pagamento", pagamento}};
}

// A throw-away signer: the reader checks no signature, it only opens the envelope.
class Firmatario
{
public:
    Firmatario()
    {
        m_chiave = EVP_EC_gen("P-256");
        m_cert = X509_new();
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
        X509_set_pubkey(m_cert, m_chiave);
        X509_NAME* nome = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench"), -1, -1,
                                   0);
        X509_set_issuer_name(m_cert, nome);
        X509_sign(m_cert, m_chiave, EVP_sha256());
    }
    ~Firmatario()
    {
        X509_free(m_cert);
        EVP_PKEY_free(m_chiave);
    }
    QByteArray firma(const QByteArray& contenuto) const
    {
        BIO* in = BIO_new_mem_buf(contenuto.constData(), int(contenuto.size()));
        CMS_ContentInfo* cms = CMS_sign(m_cert, m_chiave, nullptr, in, CMS_BINARY);
        BIO* out = BIO_new(BIO_s_mem());
        i2d_CMS_bio(out, cms);
        char* dati = nullptr;
        const long n = BIO_get_mem_data(out, &dati);
        QByteArray der(dati, int(n));
        BIO_free(out);
        CMS_ContentInfo_free(cms);
        BIO_free(in);
        return der;
    }

private:
    EVP_PKEY* m_chiave = nullptr;
    X509* m_cert = nullptr;
};

QByteArray zippato(const QByteArray& xml, const QString& nome)
{
    zip_error_t errore;
    zip_error_init(&errore);
    zip_source_t* sorgente = zip_source_buffer_create(nullptr, 0, 0, &errore);
    zip_t* archivio = zip_open_from_source(sorgente, ZIP_TRUNCATE, &errore);
    zip_source_keep(sorgente);
    zip_source_t* voce = zip_source_buffer(archivio, xml.constData(), zip_uint64_t(xml.size()), 0);
    zip_file_add(archivio, nome.toUtf8().constData(), voce, ZIP_FL_ENC_UTF_8);
    zip_close(archivio);
    QByteArray out;
    if (zip_source_open(sorgente) == 0) {
        zip_source_seek(sorgente, 0, SEEK_END);
        out.resize(qsizetype(zip_source_tell(sorgente)));
        zip_source_seek(sorgente, 0, SEEK_SET);
        zip_source_read(sorgente, out.data(), zip_uint64_t(out.size()));
        zip_source_close(sorgente);
    }
    zip_source_free(sorgente);
    return out;
}

QByteArray base64ARighe(const QByteArray& der)
{
    const QByteArray b64 = der.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// The document as a real signing tool leaves it: CRLF, a comment, references, a signature.
QByteArray comeReale(QByteArray xml, int n)
{
    xml.replace("Consulenza di progetto", "Consulenza &quot;di progetto&quot; &#8211; l&apos;analisi");
    const QByteArray chiusura = "</p:FatturaElettronica>";
    const QByteArray firma =
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Signature" + QByteArray::number(n) +
        "\"><ds:SignedInfo><ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<ds:Reference URI=\"\"><ds:Transforms><ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">"
        "<ds:XPath>not(ancestor-or-self::ds:Signature[@Id=&quot;Signature" +
        QByteArray::number(n) +
        "&quot;])</ds:XPath>"
        "</ds:Transform></ds:Transforms><ds:DigestValue>" +
        QByteArray(44, 'A') +
        "</ds:DigestValue></ds:Reference>"
        "</ds:SignedInfo>\n<ds:SignatureValue>\n" +
        QByteArray(76, 'Q') + "\n" + QByteArray(76, 'w') + "\n</ds:SignatureValue></ds:Signature>\n";
    xml.replace(chiusura, QByteArray(firma + chiusura));
    const qsizetype radice = xml.indexOf('>', xml.indexOf("<p:FatturaElettronica")) + 1;
    xml.insert(radice, "\n<!-- documento prodotto dal gestionale, versione 4.2 -->");
    xml.replace("\n", "\r\n");
    return xml;
}

std::vector<FileCorpus> corpusReale()
{
    std::vector<FileCorpus> files;
    for (int i = 0; i < 500; ++i) {
        const int righe = 1 + (i * 53) % 200;
        ValueMap p = payload(i, righe);
        ValueMap cedente = p.value(u"cedente").toMap();
        cedente.insert(QStringLiteral("denominazione"), QStringLiteral("Rossi & Figli S.n.c."));
        p.insert(QStringLiteral("cedente"), cedente);
        const FatturaPa f = FatturaPa::da(p);
        FileCorpus c;
        c.bytes = comeReale(scriviFatturaPa(f, QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'))), i);
        c.righe = righe;
        files.push_back(std::move(c));
    }
    return files;
}

// Every .xml file of a folder, its rows not known beforehand.
std::vector<FileCorpus> corpusCartella(const QString& cartella)
{
    std::vector<FileCorpus> files;
    const QDir dir(cartella);
    for (const QString& nome : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        FileCorpus c;
        c.bytes = f.readAll();
        c.righe = -1;
        files.push_back(std::move(c));
    }
    return files;
}

void scriviXml(const std::vector<FileCorpus>& files, const QString& cartella)
{
    QDir().mkpath(cartella);
    for (size_t i = 0; i < files.size(); ++i) {
        QFile f(
            QDir(cartella).filePath(QStringLiteral("%1_%2.xml").arg(i, 4, 10, QLatin1Char('0')).arg(files[i].righe)));
        if (f.open(QIODevice::WriteOnly))
            f.write(files[i].bytes);
    }
}

std::vector<FileCorpus> corpus()
{
    const Firmatario firmatario;
    std::vector<FileCorpus> files;
    files.reserve(kFile);
    for (int i = 0; i < kFile; ++i) {
        const int righe = 1 + (i * 53) % 200;
        const FatturaPa f = FatturaPa::da(payload(i, righe));
        const QString progressivo = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        QByteArray xml = scriviFatturaPa(f, progressivo);
        FileCorpus c;
        c.forma = i % 5;
        c.righe = righe;
        switch (c.forma) {
        case 0:
            c.bytes = xml;
            break;
        case 1:
            // The same document with an unprefixed root, as many issuers' tools write it.
            xml.replace("<p:FatturaElettronica xmlns:p=", "<FatturaElettronica xmlns=");
            xml.replace("</p:FatturaElettronica>", "</FatturaElettronica>");
            c.bytes = xml;
            break;
        case 2:
            c.bytes = firmatario.firma(xml);
            break;
        case 3:
            c.bytes = base64ARighe(firmatario.firma(xml));
            break;
        default:
            c.bytes = zippato(xml, nomeFileFatturaPa(f, progressivo) + QStringLiteral(".xml"));
            break;
        }
        files.push_back(std::move(c));
    }
    return files;
}

struct Misura
{
    double ms = 0;
    qint64 byte = 0;
    int file = 0;
    int letti = 0;
};

// The median of kPassate passes over the files that `tenere` keeps.
Misura misura(const std::vector<FileCorpus>& files, const std::function<bool(const FileCorpus&)>& tenere)
{
    const auto& reader = FatturaXmlReader::instance();
    std::vector<double> passate;
    Misura m;
    for (int p = 0; p <= kPassate; ++p) {
        int letti = 0;
        qint64 byte = 0;
        int n = 0;
        QElapsedTimer t;
        t.start();
        for (const FileCorpus& f : files) {
            if (!tenere(f))
                continue;
            ++n;
            byte += f.bytes.size();
            // As the invoice detail reads a file: both steps at once.
            if (const auto payload = reader.leggi(f.bytes).payload;
                payload && (f.righe < 0 || payload->value(u"righe").toList().size() == f.righe))
                ++letti;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (p > 0) // the first pass warms the caches
            passate.push_back(ms);
        m.byte = byte;
        m.file = n;
        m.letti = letti;
    }
    std::sort(passate.begin(), passate.end());
    m.ms = passate[passate.size() / 2];
    return m;
}

QString riga(const QString& cosa, const Misura& m)
{
    const double mb = double(m.byte) / 1e6;
    return QStringLiteral("%1: %2 file, %3 MB, %4 ms, %5 MB/s, %6 µs per file, letti %7/%2\n")
        .arg(cosa)
        .arg(m.file)
        .arg(mb, 0, 'f', 2)
        .arg(m.ms, 0, 'f', 1)
        .arg(mb / (m.ms / 1000), 0, 'f', 1)
        .arg(m.ms * 1000 / m.file, 0, 'f', 1)
        .arg(m.letti);
}

// One file read `volte` times, nothing else: steady under callgrind.
int unFile(const QString& path, int volte, QTextStream& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out << "file illeggibile: " << path << '\n';
        return 1;
    }
    const QByteArray bytes = f.readAll();
    const auto& reader = FatturaXmlReader::instance();
    int letti = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < volte; ++i) {
        if (reader.leggi(bytes).payload)
            ++letti;
    }
    const double us = double(t.nsecsElapsed()) / 1e3 / volte;
    out << QStringLiteral("%1: %2 byte, %3 µs per lettura, %4 MB/s, letti %5/%6\n")
               .arg(path)
               .arg(bytes.size())
               .arg(us, 0, 'f', 1)
               .arg(double(bytes.size()) / us, 0, 'f', 1)
               .arg(letti)
               .arg(volte);
    return letti == volte ? 0 : 1;
}

// A hostile file: a small invoice whose root carries `count` attributes more,
// each made from its number, refused by the reader. Prints the first reading
// (cold) and the slowest of five more.
void ostile(const QString& nome, int count, const char* attributo, QTextStream& out)
{
    QByteArray extra;
    for (int i = 0; i < count; ++i)
        extra += ' ' + QByteArray(attributo).replace("%1", QByteArray::number(i));
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"u\"" + extra +
        "><FatturaElettronicaHeader/><FatturaElettronicaBody><DatiGeneraliDocumento><TipoDocumento>TD01"
        "</TipoDocumento><Data>2025-03-07</Data><Numero>7</Numero></DatiGeneraliDocumento>"
        "</FatturaElettronicaBody></p:FatturaElettronica>";
    const auto& reader = FatturaXmlReader::instance();
    QElapsedTimer t;
    t.start();
    const LetturaFattura prima = reader.leggi(file);
    const double freddo = t.nsecsElapsed() / 1e6;
    double caldo = 0;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        reader.leggi(file);
        caldo = std::max(caldo, t.nsecsElapsed() / 1e6);
    }
    out << QStringLiteral("%1 (%2 MB): %3 in %4 ms la prima volta, al più %5 ms dopo\n")
               .arg(nome)
               .arg(file.size() / 1e6, 0, 'f', 2)
               .arg(prima.payload ? QStringLiteral("LETTO")
                                  : QStringLiteral("rifiutato (\"") + prima.motivo + u'"' + u')')
               .arg(freddo, 0, 'f', 1)
               .arg(caldo, 0, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    QString cartellaXml;
    if (const qsizetype i = args.indexOf(QStringLiteral("--xml")); i > 0 && i + 1 < args.size())
        cartellaXml = args[i + 1];
    QString cartellaTutti;
    if (const qsizetype i = args.indexOf(QStringLiteral("--tutti")); i > 0 && i + 1 < args.size())
        cartellaTutti = args[i + 1];
    if (const qsizetype i = args.indexOf(QStringLiteral("--file")); i > 0 && i + 1 < args.size()) {
        const qsizetype v = args.indexOf(QStringLiteral("--volte"));
        return unFile(args[i + 1], v > 0 && v + 1 < args.size() ? std::max(1, args[v + 1].toInt()) : 1, out);
    }

    QElapsedTimer t;
    t.start();
    const std::vector<FileCorpus> files = corpus();
    out << QStringLiteral("corpus: %1 file (%2) generati in %3 ms\n")
               .arg(files.size())
               .arg(QStringList({kForme[0], kForme[1], kForme[2], kForme[3], kForme[4]}).join(QStringLiteral(", ")))
               .arg(t.elapsed());
    const auto scrivi = [&files](const QString& cartella, bool soloXml) {
        QDir().mkpath(cartella);
        for (size_t i = 0; i < files.size(); ++i) {
            if (soloXml && files[i].forma > 1)
                continue;
            const QString nome = QStringLiteral("%1_%2.%3")
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .arg(files[i].righe)
                                     .arg(QLatin1String(kEstensioni[files[i].forma]));
            QFile f(QDir(cartella).filePath(nome));
            if (f.open(QIODevice::WriteOnly))
                f.write(files[i].bytes);
        }
    };
    if (!cartellaXml.isEmpty())
        scrivi(cartellaXml, true);
    if (!cartellaTutti.isEmpty())
        scrivi(cartellaTutti, false);

    const Misura tutto = misura(files, [](const FileCorpus&) { return true; });
    out << riga(QStringLiteral("tutto il corpus"), tutto);
    for (int forma = 0; forma < 5; ++forma) {
        out << riga(QStringLiteral("  %1").arg(QString::fromLatin1(kForme[forma])),
                    misura(files, [forma](const FileCorpus& f) { return f.forma == forma; }));
    }
    const Misura xml = misura(files, [](const FileCorpus& f) { return f.forma <= 1; });
    out << riga(QStringLiteral("parte XML semplice"), xml);
    out << QStringLiteral("RESULT brivana xml %1 %2 %3\n").arg(xml.file).arg(xml.byte).arg(xml.ms, 0, 'f', 3);

    const std::vector<FileCorpus> reali = corpusReale();
    if (const qsizetype i = args.indexOf(QStringLiteral("--reale")); i > 0 && i + 1 < args.size())
        scriviXml(reali, args[i + 1]);
    const auto tutti = [](const FileCorpus&) { return true; };
    const Misura reale = misura(reali, tutti);
    out << riga(QStringLiteral("XML come dai gestionali (CRLF, entità, commento, firma)"), reale);
    out << QStringLiteral("RESULT brivana reale %1 %2 %3\n").arg(reale.file).arg(reale.byte).arg(reale.ms, 0, 'f', 3);
    ostile(QStringLiteral("100.000 attributi su un elemento"), 100000, "a%1=\"1\"", out);
    ostile(QStringLiteral("100.000 dichiarazioni di namespace su un elemento"), 100000, "xmlns:n%1=\"u\"", out);
    bool letti = tutto.letti == tutto.file && reale.letti == reale.file;
    if (const qsizetype i = args.indexOf(QStringLiteral("--cartella")); i > 0 && i + 1 < args.size()) {
        const Misura cartella = misura(corpusCartella(args[i + 1]), tutti);
        out << riga(args[i + 1], cartella);
        out << QStringLiteral("RESULT brivana cartella %1 %2 %3\n")
                   .arg(cartella.file)
                   .arg(cartella.byte)
                   .arg(cartella.ms, 0, 'f', 3);
        letti = letti && cartella.letti == cartella.file;
    }
    return letti ? 0 : 1;
}
