/*
 * Turns an invoice payload into a finished A4 PDF. impaginaFattura first has fpValori derive the
 * amounts, codes, plan and instalments; the block builders then work from those values, the
 * caller's options and the current document settings, and their blocks are added in reading order.
 * Header, footer and background are callbacks that receive the page number, so they are registered
 * before genera() runs at the end. The dark band of the first page is painted by the background
 * while its text belongs to the header, so the measures of the two have to agree. The picture
 * cache outlives a call and is guarded by a mutex.
 */
#include "pdf/fattura_pdf_layout.h"

#include "config/impostazioni_documenti.h"
#include "core/euro_format.h"
#include "core/models/map_read.h"
#include "core/models/record_type_error.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"
#include "core/rules/bollo.h"
#include "core/rules/cifre.h"
#include "pdf/fattura_pdf_diciture.h"
#include "pdf/pdf_documento.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <set>

using namespace FatturaDiciture;

namespace {

const QColor kFpScuro(0x14, 0x12, 0x1f);
const QColor kFpAccento(0x8b, 0x5c, 0xf6);
const QColor kFpRegolaChiara(0xeb, 0xe9, 0xf3);
const QColor kFpCorpo(0x3d, 0x3a, 0x4d);
const QColor kFpMuto(0x8a, 0x86, 0xa0);
const QColor kFpMuto2(0x9a, 0x95, 0xb5);
const QColor kFpLilla(0xc4, 0xb5, 0xfd);
const QColor kFpPallido(0xf7, 0xf6, 0xfc);

// One list of gradient stops, with positions from 0 to 1, serves the strip under the band, the
// strips on the boxes and the number discs of the plan, so a change of colour here reaches them
// all.
const QList<std::pair<double, QColor>>& fpStriscia()
{
    static const QList<std::pair<double, QColor>> s = {{0, QColor(0x22, 0xd3, 0xee)},
                                                       {0.27, QColor(0x3b, 0x82, 0xf6)},
                                                       {0.52, QColor(0x8b, 0x5c, 0xf6)},
                                                       {0.78, QColor(0xec, 0x48, 0x99)},
                                                       {1, QColor(0xfb, 0x71, 0x85)}};
    return s;
}

QBrush fpBanda(const QRectF& r)
{
    return pdfGradiente(r, {0, 1}, {1, 0}, {{0, QColor(0x1b, 0x14, 0x36)}, {1, QColor(0x0a, 0x07, 0x16)}});
}

PdfBloccoPtr fpStrisciaBlocco(double h = 3)
{
    return std::make_shared<PdfDisegno>(h, [](QPainter& p, const QRectF& r) {
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), pdfGradiente(r, {0, 0}, {1, 0}, fpStriscia()));
    });
}

PdfBloccoPtr fpTesto(const QString& t, const PdfStile& s, Qt::Alignment a = Qt::AlignLeft)
{
    return PdfTesto::di(t, s, a);
}

PdfBloccoPtr fpSpazio(double h)
{
    return std::make_shared<PdfSpazio>(h);
}

PdfBloccoPtr fpTitoloSezione(const QString& t)
{
    return fpTesto(t.toUpper(), PdfStile().size(6.8).bold().color(kFpAccento).spacing(1.6));
}

PdfBloccoPtr fpFrase(const QString& t)
{
    return fpTesto(t, PdfStile().size(7.8).color(kFpMuto).lineHeight(1.25));
}

// Shares its name with the block builder above and is told apart by its arguments: this one reads
// a key as text. A null value becomes an empty string, so callers only have to test for emptiness.
QString fpTesto(const ValueMap& m, QStringView k)
{
    const Value v = m.value(k);
    return v.isNull() ? QString() : v.textForm();
}

// When the payload yields no map under the key, an empty one is returned, and the later reads from
// it give blanks instead of needing a check of their own.
ValueMap fpMappa(const PayloadFattura& p, QStringView k)
{
    return MapRead::map(p, k).value_or(ValueMap());
}

QString fpLuogo(const ValueMap& parte)
{
    // Trimming removes the joining space when the postcode or the town is missing: "20100 Milano
    // (MI)" becomes "Milano (MI)" without a postcode.
    QString s = QString(fpTesto(parte, u"cap") + QLatin1Char(' ') + fpTesto(parte, u"comune")).trimmed();
    const QString prov = fpTesto(parte, u"provincia").trimmed();
    if (!prov.isEmpty())
        s += QStringLiteral(" (") + prov + QStringLiteral(")");
    return s;
}

// Blank lines are dropped here, so callers can pass every field they have without testing it and a
// missing one leaves no gap in the card.
PdfBloccoPtr fpScheda(const QString& titolo, const QString& nome, const QStringList& righe)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(fpTitoloSezione(titolo));
    col->aggiungi(fpSpazio(5));
    col->aggiungi(fpTesto(nome, PdfStile().size(10.5).bold().color(kFpScuro)));
    col->aggiungi(fpSpazio(3));
    for (const QString& r : righe)
        if (!r.trimmed().isEmpty())
            col->aggiungi(fpTesto(r, PdfStile().size(8).color(kFpCorpo).lineHeight(1.35)));
    auto box = std::make_shared<PdfRiquadro>(col, QMarginsF(12, 11, 12, 11));
    box->bordo(0.8, kFpRegolaChiara).raggio(7);
    return box;
}

PdfBloccoPtr fpMeta(const QString& etichetta, const QString& valore)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(fpTesto(etichetta.toUpper(), PdfStile().size(6.3).color(kFpMuto2).spacing(1)));
    col->aggiungi(fpSpazio(2));
    col->aggiungi(fpTesto(valore, PdfStile().size(9.5).bold().color(Qt::white)));
    return col;
}

PdfBloccoPtr fpVoce(const QString& etichetta, const QString& valore, bool forte = false)
{
    auto fila = std::make_shared<PdfFila>();
    // The label has a fixed width so that the values of successive entries line up, although each
    // entry is a row of its own.
    fila->fissa(fpTesto(etichetta, PdfStile().size(8.5).color(kFpMuto)), 78);
    PdfStile sv = PdfStile().size(forte ? 10.5 : 9).bold().color(kFpScuro);
    if (forte)
        sv.spacing(0.6);
    fila->peso(fpTesto(valore, sv));
    return std::make_shared<PdfColonna>(QList<PdfBloccoPtr>{fila, fpSpazio(3)});
}

PdfBloccoPtr fpRigaTot(const QString& l, const QString& v)
{
    auto fila = std::make_shared<PdfFila>(8);
    fila->peso(fpTesto(l, PdfStile().size(9).color(kFpCorpo)));
    fila->naturale(fpTesto(v, PdfStile().size(9).bold().color(kFpScuro), Qt::AlignRight));
    return std::make_shared<PdfColonna>(QList<PdfBloccoPtr>{fila, fpSpazio(4)});
}

// Everything worked out once per document, before anything is laid out.
struct FpValori
{
    PayloadFattura payload;
    ValueMap cedente, cessionario, pagamento;
    QList<RigaFattura> righe;
    // The unparsed rows, paired with righe by index. They are kept because riferimentoNormativo is
    // read from the raw map of a row.
    ValueList grezze;
    TotaliFattura totali;
    double totale = 0;
    // True for a credit note. It puts the minus sign on amounts through eur() below, and it keeps
    // the payment box out of the document.
    bool nc = false;
    QString regime;
    // The issuer's VAT number as soloCifre returns it. When it is empty, the issuer's card and the
    // footer leave out their VAT entry.
    QString cifre;
    // True when the issuer's number equals the configured producer's number. It selects the brand
    // picture and adds the producer's own register, PEC and site details.
    bool produttore = false;
    QString aliquote;
    // Set only when the rows carry exactly one rate above zero. The plan cards need it to work out
    // an amount with VAT included.
    std::optional<double> aliquotaUnica;
    QList<std::pair<QString, QString>> nature;
    bool bollo = false;
    bool rigaRimborso = false;
    bool colonnaCodice = false;
    PianoPagamenti piano;
    ValueList rate;
    // Already formatted for print. It is set only when there is exactly one instalment, it has a
    // due date and the note holds no plan.
    std::optional<QString> scadenzaUnica;

    // Binds the credit-note flag, so a builder that prints through this cannot forget the sign.
    QString eur(double v) const { return FatturaDiciture::eur(v, nc); }
};

// The steps depend on each other: the rows come before the totals, the regime before the natures
// and the stamp duty, and the plan before the single due date. It throws on an instalment that is
// not a map.
FpValori fpValori(const PayloadFattura& payload)
{
    FpValori v;
    v.payload = payload;
    v.cedente = fpMappa(payload, u"cedente");
    v.cessionario = fpMappa(payload, u"cessionario");
    v.pagamento = fpMappa(payload, u"pagamento");
    v.righe = righeDaPayload(payload);
    v.grezze = MapRead::list(payload, u"righe").value_or(ValueList());
    v.totali = TotaliFattura::da(v.righe);
    v.totale = Money::roundCents(v.totali.imponibile + v.totali.iva);
    // A received file's own totals (fund contribution, rounding) win over the rows' sum.
    if (const ValueMap propri = fpMappa(payload, u"totali"); propri.value(u"totale").isNumber()) {
        // Entered only when the document states a numeric total of its own. Taxable amount and VAT
        // are then read from the same map with 0 as the default; they are not filled in from the
        // rows.
        v.totali = TotaliFattura{propri.value(u"imponibile").toDouble(0), propri.value(u"iva").toDouble(0)};
        v.totale = propri.value(u"totale").toDouble(0);
    }
    const Value tipo = payload.value(u"tipoDocumento");
    // A document without a type counts as TD01, an ordinary invoice; TD04 is the credit note.
    v.nc = (tipo.isNull() ? QStringLiteral("TD01") : tipo.textForm()) == QLatin1String("TD04");
    // Trimmed and upper-cased because naturaDi and riferimentoDi compare with "RF19" exactly; "
    // rf19 " has to match too.
    v.regime = fpTesto(v.cedente, u"regimeFiscale").trimmed().toUpper();
    v.cifre = soloCifre(fpTesto(v.cedente, u"piva"));
    // The test for emptiness comes first: an issuer without a number would otherwise match a
    // setting that is empty as well.
    v.produttore = !v.cifre.isEmpty() && v.cifre == ImpostazioniDocumenti::current().pivaProduttore;
    // The set removes duplicates and sorts: rows at 22, 10, 0 and 22 give "10%, 22%". Rows at rate
    // 0 are left out here and are described through their nature code instead.
    std::set<double> positive;
    for (const RigaFattura& r : v.righe)
        if (r.aliquota > 0)
            positive.insert(r.aliquota);
    QStringList al;
    for (double a : positive)
        al.append(QString::number(a, 'f', 0) + QLatin1Char('%'));
    v.aliquote = al.join(QStringLiteral(", "));
    if (positive.size() == 1)
        v.aliquotaUnica = *positive.begin();
    v.nature = mappaNature(v.righe, v.grezze, payload, v.regime);
    const Value bollo = payload.value(u"bollo");
    // An explicit true or false in the payload decides. Only when there is none does the rule work
    // it out from the rows and the regime.
    v.bollo = bollo.isBool() ? bollo.toBool() : bolloDovuto(v.righe, v.regime);
    for (const RigaFattura& r : v.righe) {
        // Recognises the row that charges the stamp duty back to the customer. The description
        // must equal the constant apart from outer spaces, so rows written with another wording do
        // not set the flag.
        if (r.aliquota == 0 && r.natura && r.natura->trimmed().toUpper() == QLatin1String("N1") &&
            r.descrizione.trimmed() == kRigaRimborsoBollo)
            v.rigaRimborso = true;
        if (r.codice && !r.codice->trimmed().isEmpty())
            v.colonnaCodice = true;
    }
    v.rate = MapRead::list(v.pagamento, u"rate").value_or(ValueList());
    // Checks all instalments before any layout starts. fpComePagare converts the same entries and
    // reads the same amounts again without a check, and relies on this loop having passed.
    for (const Value& r : v.rate) {
        if (!r.isMap())
            throw RecordTypeError(QStringLiteral("una rata del pagamento non è una mappa"));
        MapRead::real(r.toMap(), u"importo", 0); // present but not a number: the document does not build
    }
    v.piano = pianoDaNote(fpTesto(payload, u"note"));
    // A single due date is shown beside the total and in the payment box. With two or more
    // instalments each date is listed with its amount, and with a plan in the note no single date
    // is shown at all.
    if (v.piano.tappe.isEmpty() && v.rate.size() == 1) {
        const QString s = fpTesto(v.rate.first().toMap(), u"scadenza");
        if (!s.isEmpty())
            v.scadenzaUnica = fmtData(s);
    }
    return v;
}

// The application's own pictures do not change while it runs: each is read and decoded once.
QImage fpImmagineDa(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, QImage> lette;
    if (path.isEmpty())
        return {};
    // The lock is held while the picture is loaded as well, so two threads asking for the same
    // path do not both decode it.
    QMutexLocker lock(&mutex);
    if (const auto it = lette.constFind(path); it != lette.constEnd())
        return *it;
    QImage img;
    // A failed load is not remembered: the caller gets a null image, and the next call tries the
    // file again.
    if (img.load(path))
        lette.insert(path, img);
    return img;
}

PdfBloccoPtr fpMarchio(const FpValori& v, const OpzioniFatturaPdf& o)
{
    // Three choices in turn: the brand picture for the producer, the issuer's logo, and the
    // issuer's name as text. A picture that is missing or cannot be decoded falls through to the
    // name; the producer does not fall back to a supplied logo.
    if (v.produttore) {
        const QImage brand = fpImmagineDa(QDir(o.cartellaDati).filePath(QStringLiteral("icon/brivana_brand_pdf.png")));
        if (!brand.isNull())
            return std::make_shared<PdfImmagine>(brand, 400, 48);
    } else if (o.logo && !o.logo->png.isEmpty()) {
        QImage logo;
        if (logo.loadFromData(o.logo->png, "PNG")) {
            auto img = std::make_shared<PdfImmagine>(logo, 190, 46, Qt::AlignLeft);
            // A logo marked chiaro is set straight on the dark band; another one first gets a
            // white rounded plate behind it.
            if (o.logo->chiaro)
                return img;
            auto lastra = std::make_shared<PdfRiquadro>(img, QMarginsF(11, 8, 11, 8));
            lastra->fondo(Qt::white).raggio(7);
            auto fila = std::make_shared<PdfFila>();
            fila->naturale(lastra);
            return fila;
        }
    }
    auto col = std::make_shared<PdfColonna>();
    // A long name takes two lines, then a smaller size; the card under the band always holds all of it.
    auto nome = std::make_shared<PdfTesto>(
        QList<PdfSpan>{{fpTesto(v.cedente, u"denominazione"), PdfStile().size(17).bold().color(Qt::white)}});
    nome->adatta(2, 9);
    col->aggiungi(nome);
    const QString regime = fpTesto(v.cedente, u"regimeFiscale");
    if (!regime.isEmpty())
        col->aggiungi(fpTesto(regimeLabel(regime), PdfStile().size(8).color(kFpMuto2)));
    return col;
}

PdfBloccoPtr fpTestata(const FpValori& v, const OpzioniFatturaPdf& o, double larghezza)
{
    auto col = std::make_shared<PdfColonna>();
    // This height must match the background in impaginaFattura: the band there ends at 150 and its
    // strip at 153, which leaves 22 of the 175 as the gap above the first block of the page.
    col->fissaAltezza(175);
    col->aggiungi(fpSpazio(34));
    auto alto = std::make_shared<PdfFila>(16);
    alto->peso(fpMarchio(v, o));
    auto destra = std::make_shared<PdfColonna>();
    destra->aggiungi(
        fpTesto(o.titolo.toUpper(), PdfStile().size(7.5).bold().color(kFpLilla).spacing(2.6), Qt::AlignRight));
    destra->aggiungi(fpSpazio(3));
    const QString numero = fpTesto(v.payload, u"numero").trimmed();
    auto cifra = std::make_shared<PdfTesto>(QList<PdfSpan>{{numero.isEmpty() ? QString()
                                                                             : QStringLiteral("N. ") + numero,
                                                            PdfStile().size(26).black().color(Qt::white)}},
                                            Qt::AlignRight);
    cifra->adatta(1, 12);
    destra->aggiungi(cifra);
    // A long number shrinks rather than squeeze the issuer off the band.
    alto->naturale(destra, larghezza * 0.45);
    col->aggiungi(alto);
    col->aggiungi(std::make_shared<PdfSpazio>(0, true));
    auto meta = std::make_shared<PdfFila>(26);
    meta->naturale(fpMeta(QStringLiteral("Data"), fmtData(fpTesto(v.payload, u"data"))));
    if (v.scadenzaUnica)
        meta->naturale(fpMeta(QStringLiteral("Scadenza"), *v.scadenzaUnica));
    meta->naturale(fpMeta(QStringLiteral("Totale"), v.eur(v.totale)));
    // An empty weighted cell takes the width left over, so the entries before it stay together at
    // the left.
    meta->peso(fpSpazio(0));
    col->aggiungi(meta);
    // Keeps the row above inside the band: in a column 175 high, 47 at the foot makes that row end
    // at 128, above the band's edge at 150.
    col->aggiungi(fpSpazio(47));
    return col;
}

PdfBloccoPtr fpSchede(const FpValori& v)
{
    const ImpostazioniDocumenti imp = ImpostazioniDocumenti::current();
    QStringList da{fpTesto(v.cedente, u"indirizzo"), fpLuogo(v.cedente)};
    if (!v.cifre.isEmpty()) {
        const QString cf = fpTesto(v.cedente, u"codiceFiscale").trimmed();
        // The tax code is printed separately only when it differs from the VAT digits; when the
        // two are equal, one number is enough. The label naming both codes at once is used only
        // for the producer.
        const bool distinto = !cf.isEmpty() && cf != v.cifre;
        QString id;
        if (distinto)
            id = QStringLiteral("P.IVA ") + v.cifre + QStringLiteral(" · C.F. ") + cf;
        else
            id = (v.produttore ? QStringLiteral("P.IVA e C.F. ") : QStringLiteral("P.IVA ")) + v.cifre;
        if (v.produttore)
            id += QStringLiteral(" · ") + imp.reaProduttore;
        da.append(id);
        if (v.produttore)
            da.append(QStringLiteral("PEC ") + imp.pecProduttore);
    }
    const QString regime = fpTesto(v.cedente, u"regimeFiscale");
    if (!regime.isEmpty())
        da.append(QStringLiteral("Regime fiscale: ") + regimeLabel(regime));

    QStringList ids;
    if (!fpTesto(v.cessionario, u"piva").isEmpty())
        ids.append(QStringLiteral("P.IVA ") + fpTesto(v.cessionario, u"piva"));
    if (!fpTesto(v.cessionario, u"codiceFiscale").isEmpty())
        ids.append(QStringLiteral("C.F. ") + fpTesto(v.cessionario, u"codiceFiscale"));
    // Each of the three entries can be blank, for example the joined codes of a customer who has
    // neither; fpScheda leaves blank lines out.
    QStringList per{fpTesto(v.cessionario, u"indirizzo"), fpLuogo(v.cessionario), ids.join(QStringLiteral(" · "))};
    if (!fpTesto(v.cessionario, u"codiceDestinatario").isEmpty())
        per.append(QStringLiteral("Codice destinatario: ") + fpTesto(v.cessionario, u"codiceDestinatario"));
    if (!fpTesto(v.cessionario, u"pec").isEmpty())
        per.append(QStringLiteral("PEC: ") + fpTesto(v.cessionario, u"pec"));

    auto fila = std::make_shared<PdfFila>(14);
    fila->peso(fpScheda(QStringLiteral("Da"), fpTesto(v.cedente, u"denominazione"), da));
    fila->peso(fpScheda(QStringLiteral("Per"), fpTesto(v.cessionario, u"denominazione"), per));
    return fila;
}

PdfTabella fpTabella(const FpValori& v)
{
    QList<double> pesi;
    QStringList nomi;
    // With a nature code present, the VAT column holds a wording such as "Operazione non soggetta
    // - N2.2" in place of "22%", so it is given more weight.
    const double extra = v.nature.isEmpty() ? 0 : 1.5;
    // The weights, the names and the cells appended in the row loop must agree in number and order
    // in both variants: six columns with the article code, five without.
    if (v.colonnaCodice) {
        pesi = {1.6, 4.4, 0.9, 1.9, 1.1 + extra, 2.0};
        nomi = {QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Q.tà"),
                QStringLiteral("Prezzo"), QStringLiteral("IVA"),         QStringLiteral("Importo")};
    } else {
        pesi = {5.2, 0.9, 1.9, 1.3 + extra, 2.0};
        nomi = {QStringLiteral("Descrizione"), QStringLiteral("Q.tà"), QStringLiteral("Prezzo"), QStringLiteral("IVA"),
                QStringLiteral("Importo")};
    }
    PdfTabella::Stile st;
    st.cella = QMarginsF(3, 6, 3, 6);
    st.regolaIntestazione = 1.2;
    st.coloreIntestazione = kFpScuro;
    st.regolaRiga = 0.7;
    st.coloreRiga = kFpRegolaChiara;
    PdfTabella t(pesi, st);
    // Index of the quantity column, from which the headings are right-aligned like the figures
    // below them. The code column shifts it from 1 to 2.
    const int primaDestra = v.colonnaCodice ? 2 : 1;
    QList<PdfBloccoPtr> intest;
    for (int i = 0; i < nomi.size(); ++i)
        intest.append(fpTesto(nomi[i].toUpper(), PdfStile().size(6.5).color(kFpMuto).spacing(1.1),
                              i >= primaDestra ? Qt::AlignRight : Qt::AlignLeft));
    t.intestazione(intest);
    const PdfStile cella = PdfStile().size(8.8).color(kFpScuro).lineHeight(1.25);
    for (const RigaFattura& r : v.righe) {
        QList<PdfBloccoPtr> c;
        if (v.colonnaCodice)
            c.append(fpTesto(r.codice ? r.codice->trimmed() : QString(), cella));
        c.append(fpTesto(r.descrizione, cella));
        c.append(fpTesto(quantita(r.quantita), cella, Qt::AlignRight));
        c.append(fpTesto(v.eur(r.prezzoUnitario), cella, Qt::AlignRight));
        // Only a row at rate 0 can have a nature. If no code is found for it either, the cell
        // falls back to "0%".
        const QString nat = r.aliquota == 0 ? naturaDi(r.natura, v.payload, v.regime) : QString();
        c.append(fpTesto(nat.isEmpty() ? QString(QString::number(r.aliquota, 'f', 0) + QLatin1Char('%'))
                                       : QString(dicituraNatura(nat) + QStringLiteral(" - ") + nat),
                         cella, Qt::AlignRight));
        // bold() changes the style it is called on, so it works on a copy and the shared cell
        // style stays regular.
        PdfStile forte = cella;
        c.append(fpTesto(v.eur(r.imponibile()), forte.bold(), Qt::AlignRight));
        t.aggiungi(c);
    }
    return t;
}

PdfBloccoPtr fpTotali(const FpValori& v)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(fpSpazio(10));
    col->aggiungi(fpRigaTot(QStringLiteral("Imponibile"), v.eur(v.totali.imponibile)));
    // The label lists the rates found in the rows, such as "IVA 10%, 22%". With no positive rate
    // it is plain "IVA", and the amount is printed all the same.
    col->aggiungi(fpRigaTot(v.aliquote.isEmpty() ? QStringLiteral("IVA") : QStringLiteral("IVA ") + v.aliquote,
                            v.eur(v.totali.iva)));
    col->aggiungi(fpSpazio(2));
    col->aggiungi(std::make_shared<PdfRiga>(1.2, kFpScuro));
    col->aggiungi(fpSpazio(6));
    auto fila = std::make_shared<PdfFila>(8, Qt::AlignVCenter);
    fila->peso(fpTesto(QStringLiteral("Totale"), PdfStile().size(12).bold().color(kFpScuro)));
    fila->naturale(fpTesto(v.eur(v.totale), PdfStile().size(19).black().color(kFpAccento), Qt::AlignRight));
    col->aggiungi(fila);
    auto esterna = std::make_shared<PdfFila>();
    // The empty weighted cell takes the free width and pushes the totals, fixed at 230, to the
    // right edge.
    esterna->peso(fpSpazio(0));
    esterna->fissa(col, 230);
    return esterna;
}

PdfBloccoPtr fpTappa(const FpValori& v, const PdfCaratteri& car, int indice, const TappaPagamento& t)
{
    auto col = std::make_shared<PdfColonna>();
    auto testa = std::make_shared<PdfFila>(6, Qt::AlignVCenter);
    const QString numero = QString::number(indice + 1);
    // The drawing runs later, when the document is generated and this function has long returned,
    // so the number and the fonts are captured by value.
    testa->fissa(std::make_shared<PdfDisegno>(18,
                                              [numero, car](QPainter& p, const QRectF& r) {
                                                  const QRectF c(r.left(), r.top(), 18, 18);
                                                  p.setRenderHint(QPainter::Antialiasing);
                                                  p.setPen(Qt::NoPen);
                                                  p.setBrush(pdfGradiente(c, {0, 0}, {1, 1}, fpStriscia()));
                                                  p.drawEllipse(c);
                                                  pdfScriviCentrato(p, c, numero, car.font(PdfStile().size(8).black()),
                                                                    Qt::white);
                                              }),
                 18);
    testa->peso(fpTesto(t.etichetta.toUpper(), PdfStile().size(6.6).bold().color(kFpLilla).spacing(1.2)));
    col->aggiungi(testa);
    col->aggiungi(fpSpazio(6));
    // A narrow card shrinks the figure: an amount never breaks over two lines.
    auto importo = std::make_shared<PdfTesto>(
        QList<PdfSpan>{{v.eur(t.importo), PdfStile().size(16).black().color(Qt::white)}});
    importo->adatta(1, 8);
    col->aggiungi(importo);
    // With one rate for the whole invoice the card also shows the amount including VAT: 1500 at
    // 22% gives 1500 * 1.22 = 1830, rounded to cents. With several rates the share of each is
    // unknown, and only "+ IVA" is printed.
    const QString iva = v.aliquotaUnica ? QStringLiteral("+ IVA · ") +
                                              v.eur(Money::roundCents(t.importo * (1 + *v.aliquotaUnica / 100))) +
                                              QStringLiteral(" IVA incl.")
                                        : QStringLiteral("+ IVA");
    col->aggiungi(fpTesto(iva, PdfStile().size(7).color(kFpMuto2)));
    if (!t.descrizione.isEmpty()) {
        col->aggiungi(fpSpazio(4));
        col->aggiungi(fpTesto(t.descrizione, PdfStile().size(7.6).color(Qt::white).lineHeight(1.25)));
    }
    auto card = std::make_shared<PdfRiquadro>(col, QMarginsF(10, 10, 10, 10));
    card->fondo(QColor(0x23, 0x1a, 0x45)).bordo(0.6, QColor(0x3a, 0x2e, 0x66)).raggio(8);
    return card;
}

PdfBloccoPtr fpPiano(const FpValori& v, const PdfCaratteri& car)
{
    // Adds up the amounts written in the note, which exclude VAT. It is not compared with the
    // invoice total shown in the header.
    double somma = 0;
    for (const TappaPagamento& t : v.piano.tappe)
        somma += t.importo;
    auto col = std::make_shared<PdfColonna>();
    auto alto = std::make_shared<PdfFila>(12);
    auto sx = std::make_shared<PdfColonna>();
    sx->aggiungi(
        fpTesto(QStringLiteral("PIANO DEI PAGAMENTI"), PdfStile().size(7.5).bold().color(kFpLilla).spacing(2.4)));
    sx->aggiungi(fpSpazio(3));
    sx->aggiungi(
        fpTesto(QString::number(v.piano.tappe.size()) + QStringLiteral(" tappe, legate all'avanzamento del lavoro"),
                PdfStile().size(8.5).color(kFpMuto2)));
    auto dx = std::make_shared<PdfColonna>();
    dx->aggiungi(
        fpTesto(QStringLiteral("TOTALE"), PdfStile().size(6.6).bold().color(kFpMuto2).spacing(1.6), Qt::AlignRight));
    dx->aggiungi(fpSpazio(3));
    dx->aggiungi(
        fpTesto(v.eur(somma) + QStringLiteral(" + IVA"), PdfStile().size(12).black().color(Qt::white), Qt::AlignRight));
    alto->peso(sx);
    alto->naturale(dx);
    col->aggiungi(alto);
    col->aggiungi(fpSpazio(10));
    col->aggiungi(fpStrisciaBlocco());
    col->aggiungi(fpSpazio(12));
    // At most four cards a row, the rows as even as they come, every card of one width.
    const int n = int(v.piano.tappe.size());
    // Both divisions round up: 5 steps give (5 + 3) / 4 = 2 rows and (5 + 2 - 1) / 2 = 3 cards a
    // row; 9 give 3 rows of 3. The list must not be empty, because 0 rows would then be the
    // divisor.
    const int file = (n + 3) / 4;
    const int perFila = (n + file - 1) / file;
    for (int f = 0; f < file; ++f) {
        if (f > 0)
            col->aggiungi(fpSpazio(8));
        auto carte = std::make_shared<PdfFila>(8);
        for (int k = 0; k < perFila; ++k) {
            const int i = f * perFila + k;
            // With 5 steps in rows of 3, the last slot has i = 5 and no step. It still gets an
            // empty weighted block, or the two cards before it would share its width.
            if (i < n)
                carte->peso(fpTappa(v, car, i, v.piano.tappe[i]));
            else
                carte->peso(fpSpazio(0));
        }
        col->aggiungi(carte);
    }
    auto box = std::make_shared<PdfRiquadro>(col, QMarginsF(18, 16, 18, 16));
    box->fondo(fpBanda).raggio(10);
    return box;
}

PdfBloccoPtr fpComePagare(const FpValori& v, const OpzioniFatturaPdf& o)
{
    const QString iban = fpTesto(v.pagamento, u"iban").trimmed();
    const QString benef = fpTesto(v.pagamento, u"beneficiario").trimmed();
    // A payment method alone is not enough for a box. The null result tells impaginaFattura to
    // leave out both the box and the space before it.
    if (iban.isEmpty() && benef.isEmpty() && v.rate.isEmpty())
        return nullptr;
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(fpTitoloSezione(QStringLiteral("Come pagare")));
    col->aggiungi(fpSpazio(8));
    // This line is present in every box: a missing method is shown as "Bonifico bancario", because
    // modalitaLabel treats an empty code as a bank transfer.
    col->aggiungi(fpVoce(QStringLiteral("Modalità"), capitalizza(modalitaLabel(fpTesto(v.pagamento, u"modalita")))));
    if (!iban.isEmpty())
        col->aggiungi(fpVoce(QStringLiteral("IBAN"), ibanLeggibile(iban), true));
    if (!benef.isEmpty())
        col->aggiungi(fpVoce(QStringLiteral("Intestato a"), benef));
    const QString numero = fpTesto(v.payload, u"numero").trimmed();
    if (!numero.isEmpty())
        col->aggiungi(fpVoce(QStringLiteral("Causale"), nomeDocumento(o.titolo) + QStringLiteral(" n. ") + numero));
    if (v.scadenzaUnica)
        col->aggiungi(fpVoce(QStringLiteral("Scadenza"), *v.scadenzaUnica));
    // A single instalment is not listed here; its date appears above through scadenzaUnica, unless
    // the note holds a plan.
    if (v.rate.size() >= 2) {
        col->aggiungi(fpSpazio(4));
        col->aggiungi(
            fpTesto(QStringLiteral("Pagamento in ") + QString::number(v.rate.size()) + QStringLiteral(" rate"),
                    PdfStile().size(8.5).bold().color(kFpScuro)));
        col->aggiungi(fpSpazio(4));
        for (int i = 0; i < v.rate.size(); ++i) {
            // Plain euro2 is enough for the amounts, since this box is not built for credit notes.
            // fpValori has already made sure that the entry is a map with a readable amount.
            const ValueMap r = v.rate[i].toMap();
            col->aggiungi(fpVoce(QStringLiteral("Rata ") + QString::number(i + 1),
                                 fmtData(fpTesto(r, u"scadenza")) + QStringLiteral(" — ") +
                                     euro2(MapRead::real(r, u"importo", 0))));
        }
    }
    // The padding belongs to this inner box, while the outer one has none, so the coloured strip
    // runs across the full width of the panel.
    auto dentro = std::make_shared<PdfRiquadro>(col, QMarginsF(16, 14, 16, 12));
    auto box = std::make_shared<PdfColonna>(QList<PdfBloccoPtr>{fpStrisciaBlocco(), dentro});
    auto fondo = std::make_shared<PdfRiquadro>(box, QMarginsF(0, 0, 0, 0));
    fondo->fondo(kFpPallido);
    return fondo;
}

// A block together with its tie to a neighbour at page breaks. The default is no tie; headings in
// the notes use the tie to what follows.
struct FpPezzo
{
    PdfBloccoPtr blocco;
    PdfDocumento::Legame legame = PdfDocumento::Legame::Nessuno;
};

// One piece per line, so the notes run on over pages; a heading stays with the line after it.
QList<FpPezzo> fpNote(const FpValori& v)
{
    const QString note = fpTesto(v.payload, u"note").trimmed();
    if (note.isEmpty())
        return {};
    // A note that went whole into the payment plan leaves no section to head.
    bool resta = false;
    for (int i = 0; i < v.piano.righe.size() && !resta; ++i)
        resta = !v.piano.consumate.contains(i) && !v.piano.righe[i].trimmed().isEmpty();
    if (!resta)
        return {};
    // The same pattern as the one that finds the plan's heading in the wordings. Here it styles
    // the headings that no plan has used up.
    static const QRegularExpression intestRe(QStringLiteral("^[A-ZÀ-Ý0-9][A-ZÀ-Ý0-9 '’.,/&-]{2,}$"));
    // Splits a line that opens with a capitalised label: "CONSEGNA: entro 30 giorni" gives
    // "CONSEGNA" in the heading style and ": entro 30 giorni" in the body style. A label needs at
    // least three characters and a colon or an opening bracket after it.
    static const QRegularExpression etichettaRe(QStringLiteral("^([A-ZÀ-Ý][A-ZÀ-Ý '’]{2,})(\\s*[:(].*)$"));
    const PdfStile testa = PdfStile().size(7.2).bold().color(kFpScuro).spacing(1.2);
    const PdfStile corpo = PdfStile().size(8.6).color(kFpCorpo).lineHeight(1.3);
    using L = PdfDocumento::Legame;
    QList<FpPezzo> out;
    out.append({fpTitoloSezione(QStringLiteral("Note")), L::ConSeguente});
    out.append({fpSpazio(6)});
    for (int i = 0; i < v.piano.righe.size(); ++i) {
        if (v.piano.consumate.contains(i))
            continue;
        const QString riga = v.piano.righe[i];
        const QString t = riga.trimmed();
        // Only the leading spaces are removed, because the bullet test needs the space after the
        // dash: a line holding just "- " would shrink to "-" if trimmed at both ends and be
        // printed as text.
        QString inizio = riga;
        while (!inizio.isEmpty() && inizio.front().isSpace())
            inizio.remove(0, 1);
        if (t.isEmpty()) {
            out.append({fpSpazio(7)});
        } else if (intestRe.match(t).hasMatch()) {
            out.append({fpTesto(t, testa), L::ConSeguente});
        } else if (inizio.startsWith(QLatin1String("- ")) || inizio.startsWith(QStringLiteral("• "))) {
            auto fila = std::make_shared<PdfFila>(7);
            // The bullet is drawn as a shape instead of being taken from the font. It starts 1 in
            // from the left and is 3.5 wide, so it ends at 4.5 within the cell of 5.
            fila->fissa(std::make_shared<PdfDisegno>(10,
                                                     [](QPainter& p, const QRectF& r) {
                                                         p.setRenderHint(QPainter::Antialiasing);
                                                         p.setPen(Qt::NoPen);
                                                         p.setBrush(kFpAccento);
                                                         p.drawEllipse(QRectF(r.left() + 1, r.top() + 3.5, 3.5, 3.5));
                                                     }),
                        5);
            fila->peso(fpTesto(inizio.mid(2), corpo));
            out.append({fila});
        } else if (const auto m = etichettaRe.match(t); m.hasMatch()) {
            out.append({std::make_shared<PdfTesto>(QList<PdfSpan>{{m.captured(1), testa}, {m.captured(2), corpo}})});
        } else {
            out.append({fpTesto(t, corpo)});
        }
        out.append({fpSpazio(2)});
    }
    return out;
}

QString fpBannerTesto(const OpzioniFatturaPdf& o)
{
    // Three outcomes: a document that is not fiscal gets the disclaimer, a fiscal one not yet
    // transmitted gets no banner, and a transmitted one gets the courtesy-copy text. The fiscal
    // test comes first, so the transmitted flag has no effect on a document that is not fiscal.
    if (!o.fiscale)
        return QStringLiteral("Documento NON fiscale (") + o.titolo +
               QStringLiteral(
                   "). Non trasmesso al Sistema di Interscambio. Non costituisce fattura ai fini IVA. In caso "
                   "di accettazione/pagamento verrà emessa regolare fattura elettronica.");
    if (!o.trasmessa)
        return {};
    // Named by the document's own kind: a credit note is no invoice.
    const QString tipo = nomeDocumento(o.titolo);
    // Picks the Italian article by the first letter, which nomeDocumento has already made a
    // capital: "Autofattura" gives "L'autofattura" and "Nota di credito" gives "La nota di
    // credito".
    const QString articolo = QStringLiteral("AEIOU").contains(tipo.front()) ? QStringLiteral("L'")
                                                                            : QStringLiteral("La ");
    QString s = QStringLiteral("Copia di cortesia. ") + articolo + tipo.toLower() +
                QStringLiteral(" elettronica originale è stata trasmessa al Sistema di Interscambio (SdI)");
    if (!o.stato.isEmpty())
        s += QStringLiteral(" — stato: ") + o.stato;
    return s + QStringLiteral(". Documento privo di valore fiscale ai fini della conservazione.");
}

QString fpRigaEmittente(const FpValori& v)
{
    QStringList indirizzo;
    // Street and town are joined by a comma only when both are there, so a missing one leaves no
    // stray comma.
    for (const QString& s : {fpTesto(v.cedente, u"indirizzo").trimmed(), fpLuogo(v.cedente)})
        if (!s.isEmpty())
            indirizzo.append(s);
    QStringList parti{fpTesto(v.cedente, u"denominazione"), indirizzo.join(QStringLiteral(", "))};
    if (!v.cifre.isEmpty())
        parti.append(QStringLiteral("P.IVA ") + v.cifre);
    if (v.produttore)
        parti.append(ImpostazioniDocumenti::current().sitoProduttore);
    // Blank parts are removed before joining for the same reason: an issuer without an address
    // must not leave two separators side by side.
    QStringList piene;
    for (const QString& s : parti)
        if (!s.trimmed().isEmpty())
            piene.append(s.trimmed());
    return piene.join(QStringLiteral(" · "));
}

PdfBloccoPtr fpPiede(const QString& emittente, const QImage& icona, int pagina, int pagine)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(std::make_shared<PdfRiga>(0.6, kFpRegolaChiara));
    col->aggiungi(fpSpazio(6));
    auto fila = std::make_shared<PdfFila>(0, Qt::AlignVCenter);
    const PdfStile muto = PdfStile().size(6.5).color(kFpMuto);
    fila->peso(fpTesto(emittente, muto));
    // However long the issuer line, it wraps short of the icon.
    fila->fissa(fpSpazio(0), 10);
    // Without the icon its cell and the gap after it are both left out, so the text does not stand
    // beside an empty square.
    if (!icona.isNull()) {
        fila->fissa(std::make_shared<PdfImmagine>(icona, 9, 9), 9);
        fila->fissa(fpSpazio(0), 3);
    }
    PdfStile brand = PdfStile().size(6.5).bold().color(kFpAccento);
    // Page numbers arrive counted from 0 and the total is a plain count: page 0 of 3 prints as
    // 1/3.
    fila->naturale(std::make_shared<PdfTesto>(QList<PdfSpan>{
        {QStringLiteral("Inviata da "), muto},
        {QStringLiteral("Brivana"), brand},
        {QStringLiteral("  ·  ") + QString::number(pagina + 1) + QLatin1Char('/') + QString::number(pagine), muto}}));
    col->aggiungi(fila);
    return col;
}

} // namespace

bool documentoDelProduttore(const PayloadFattura& payload)
{
    // The same test that fpValori uses for its produttore flag, available without working out the
    // whole document. The two have to stay alike, or callers and layout would disagree about whose
    // document it is.
    const QString cifre = soloCifre(fpTesto(fpMappa(payload, u"cedente"), u"piva"));
    return !cifre.isEmpty() && cifre == ImpostazioniDocumenti::current().pivaProduttore;
}

QByteArray impaginaFattura(const PayloadFattura& payload, const OpzioniFatturaPdf& o)
{
    // Comes first because it can throw on malformed instalments, before any picture, font or page
    // is prepared.
    const FpValori v = fpValori(payload);
    const QDir dati(o.cartellaDati);
    const QImage icona = fpImmagineDa(dati.filePath(QStringLiteral("icon/brivana_icon_pdf.png")));
    const PdfCaratteri car = PdfCaratteri::poppins(dati.filePath(QStringLiteral("fonts")));

    PdfDocumento doc(car, QPageSize::A4);
    doc.titolo(o.titolo.toUpper() +
               (fpTesto(payload, u"numero").isEmpty() ? QString() : QLatin1Char(' ') + fpTesto(payload, u"numero")));
    const QString autore = fpTesto(v.cedente, u"denominazione").trimmed();
    // An issuer without a name is replaced by the configured default sender in the document's
    // author field only; the visible pages still take the name from the payload.
    doc.autore(autore.isEmpty() ? ImpostazioniDocumenti::current().mittentePredefinito : autore);
    // The top margin is 0 so that the header can lie over the band, which starts at the edge of
    // the sheet. Later pages get their distance from the edge through a spacer in their own
    // header.
    doc.margini(QMarginsF(40, 0, 40, 26));
    doc.sfondo([](QPainter& p, int pagina, const QSizeF& foglio) {
        // Pages are counted from 0 and only the first carries the band; its sizes are tied to the
        // fixed height in fpTestata.
        if (pagina != 0)
            return;
        const QRectF banda(0, 0, foglio.width(), 150);
        p.fillRect(banda, fpBanda(banda));
        const QRectF striscia(0, 150, foglio.width(), 3);
        p.fillRect(striscia, pdfGradiente(striscia, {0, 0}, {1, 0}, fpStriscia()));
    });
    // Asked for after margini(), as the usable width depends on the side margins. fpTestata uses
    // it to limit the number column to 45%.
    const PdfBloccoPtr testata = fpTestata(v, o, doc.larghezzaUtile());
    const QString numero = fpTesto(payload, u"numero").trimmed();
    const QString documento = o.titolo.toUpper() + (numero.isEmpty() ? QString() : QStringLiteral(" N. ") + numero);
    const QString data = fmtData(fpTesto(payload, u"data"));
    // The full header is built once and shown on the first page. Later pages get a short line with
    // the document's title, number and date, so a loose sheet can still be matched to its invoice.
    // The captures are copies because the callback runs during genera().
    doc.testata([testata, documento, data](int pagina) -> PdfBloccoPtr {
        if (pagina == 0)
            return testata;
        auto col = std::make_shared<PdfColonna>();
        col->aggiungi(fpSpazio(24));
        col->aggiungi(pdfRigaContinuazione(documento, data, PdfStile().size(7.5).bold().color(kFpMuto).spacing(1),
                                           kFpRegolaChiara, 14));
        return col;
    });
    const QString emittente = fpRigaEmittente(v);
    doc.piede([emittente, icona](int pagina, int pagine) { return fpPiede(emittente, icona, pagina, pagine); });

    doc.aggiungi(fpSchede(v));
    doc.aggiungi(fpSpazio(22));
    // The tie to what follows keeps the section title from being left alone at the foot of a page.
    doc.aggiungi(fpTitoloSezione(QStringLiteral("Dettaglio")), PdfDocumento::Legame::ConSeguente);
    doc.aggiungi(fpSpazio(6));
    doc.aggiungi(fpTabella(v));
    // Tied to the table before it, so that the totals do not open a page without any rows above
    // them.
    doc.aggiungi(fpTotali(v), PdfDocumento::Legame::ConPrecedente);
    // The gap is added only if at least one of the sentences below will follow: taxable rates,
    // natures or stamp duty.
    if (!v.aliquote.isEmpty() || !v.nature.isEmpty() || v.bollo)
        doc.aggiungi(fpSpazio(12));
    if (!v.aliquote.isEmpty())
        doc.aggiungi(fpFrase(QStringLiteral("Operazione imponibile ai fini IVA — aliquota ") + v.aliquote +
                             QStringLiteral(".")));
    // The list holds each code once, so ten rows with the same nature still give a single
    // sentence.
    for (const auto& [codice, rif] : v.nature)
        doc.aggiungi(fpFrase(fraseNatura(codice, rif)));
    if (v.bollo) {
        QString s = QStringLiteral(
            "Imposta di bollo di 2,00 euro assolta in modo virtuale ai sensi del DM 17 giugno 2014.");
        if (v.rigaRimborso)
            s += QStringLiteral(" Riaddebitata al cliente nella riga di rimborso indicata sopra.");
        doc.aggiungi(fpFrase(s));
    }
    // This value of the payment method means that no money changes hands. It prints a sentence in
    // place of the payment box, but a plan found in the note is still shown.
    const bool stornato = fpTesto(v.pagamento, u"modalita").toLower() == QLatin1String("stornato");
    if (stornato) {
        doc.aggiungi(fpSpazio(12));
        doc.aggiungi(fpTesto(QStringLiteral("Pagamento: stornato (nessun pagamento monetario)."),
                             PdfStile().size(9).color(kFpCorpo)));
    }
    const bool conPiano = !v.piano.tappe.isEmpty();
    if (conPiano) {
        doc.aggiungi(fpSpazio(18));
        doc.aggiungi(fpPiano(v, car));
    }
    // A credit note is owed to the customer: nothing for them to pay.
    if (!stornato && !v.nc) {
        if (PdfBloccoPtr pagare = fpComePagare(v, o)) {
            // The box sits closer when it comes straight after the plan, 10 against 18, so the two
            // read as one group.
            doc.aggiungi(fpSpazio(conPiano ? 10 : 18));
            doc.aggiungi(pagare);
        }
    }
    if (const QList<FpPezzo> note = fpNote(v); !note.isEmpty()) {
        doc.aggiungi(fpSpazio(18));
        // Each line of the notes is added as its own block with its own tie, which allows a page
        // break between lines while a heading still moves along with its text.
        for (const FpPezzo& pz : note)
            doc.aggiungi(pz.blocco, pz.legame);
    }
    const QString banner = fpBannerTesto(o);
    if (!banner.isEmpty()) {
        doc.aggiungi(fpSpazio(20));
        auto box = std::make_shared<PdfRiquadro>(fpTesto(banner, PdfStile().size(7.3).color(kFpMuto).lineHeight(1.25)),
                                                 QMarginsF(12, 9, 12, 9));
        box->fondo(kFpPallido).raggio(6);
        // Never a page of its own: the banner goes over with what it closes.
        doc.aggiungi(box, PdfDocumento::Legame::ConPrecedente);
    }
    // The callbacks for header, footer and background do their work only now, which is why they
    // hold copies of what they print.
    return doc.genera();
}
