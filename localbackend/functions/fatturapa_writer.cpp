/*
 * Renders an invoice into FatturaPA XML and names its file. scriviFatturaPa hands a byte array to
 * a Scrittore, which streams the root, the header with the transmission data and both parties,
 * then the body with general data, rows, summaries and payment. The order of the calls is the
 * order of the elements, which the schema fixes, so moving a call breaks the document. Values are
 * taken to have passed erroriFatturaPa: an empty mandatory field is written empty, not reported.
 */
#include "localbackend/functions/fatturapa_writer.h"

#include "core/money.h"
#include "core/rules/iban_check.h"
#include "localbackend/functions/fatturapa_payload.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace {

const QString kNamespace = QStringLiteral("http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2");
constexpr qsizetype kCausaleMax = 200;

// Drops the sign of a text that is all zeros: -0.00 has 5 characters and 3 zeros, so the minus
// goes; -0.50 has only 2 zeros and keeps it.
QString senzaMenoZero(QString s)
{
    return s.startsWith(u'-') && s.count(u'0') == s.size() - 2 ? s.mid(1) : s;
}

QString dueDecimali(double v)
{
    return senzaMenoZero(QString::number(Money::roundCents(v), 'f', 2));
}

// Amounts of 2 to 8 decimals (quantities, unit prices): as many as the value needs.
QString finoAOttoDecimali(double v)
{
    QString s = QString::number(v, 'f', 8);
    // Stops at two decimals, when the point is third from the end: 1.50000000 becomes 1.50,
    // 0.12500000 becomes 0.125 and 12 comes out as 12.00.
    while (s.endsWith(u'0') && s.indexOf(u'.') < s.size() - 3)
        s.chop(1);
    return senzaMenoZero(s);
}

// The tax code wins over the VAT number. The header and the file name both ask here, so that they
// carry the same id.
QString idTrasmittente(const FatturaPa& f)
{
    return f.cedente.codiceFiscale.isEmpty() ? f.cedente.piva : f.cedente.codiceFiscale;
}

// A foreign VAT id is written without its country prefix: IdPaese carries it.
QString idCodice(const SoggettoFatturaPa& s)
{
    if (s.estero() && s.piva.startsWith(s.nazione, Qt::CaseInsensitive))
        return s.piva.mid(s.nazione.size());
    return s.piva;
}

// Streams into the caller's byte array, which has to outlive it. Each apri needs its chiudi, since
// the stream closes whichever element was opened last.
class Scrittore
{
public:
    explicit Scrittore(QByteArray* out) : m_w(out) { m_w.setAutoFormatting(true); }

    void documento(const FatturaPa& f, const QString& progressivo)
    {
        m_w.writeStartDocument();
        // Declared before the root is opened so that the declaration and its prefix p land on the
        // root; the elements inside are written without a namespace.
        m_w.writeNamespace(kNamespace, QStringLiteral("p"));
        m_w.writeStartElement(kNamespace, QStringLiteral("FatturaElettronica"));
        m_w.writeAttribute(QStringLiteral("versione"), QStringLiteral("FPR12"));
        intestazione(f, progressivo);
        corpo(f);
        m_w.writeEndElement();
        m_w.writeEndDocument();
    }

private:
    void apri(const char* nome) { m_w.writeStartElement(QString::fromLatin1(nome)); }
    void chiudi() { m_w.writeEndElement(); }
    void campo(const char* nome, const QString& valore) { m_w.writeTextElement(QString::fromLatin1(nome), valore); }
    // For optional elements: an empty value leaves the element out, where campo would write it
    // empty.
    void campoSePresente(const char* nome, const QString& valore)
    {
        if (!valore.isEmpty())
            campo(nome, valore);
    }

    void intestazione(const FatturaPa& f, const QString& progressivo)
    {
        const SoggettoFatturaPa& c = f.cessionario;
        apri("FatturaElettronicaHeader");
        apri("DatiTrasmissione");
        idFiscale("IdTrasmittente", f.cedente.nazione, idTrasmittente(f));
        campo("ProgressivoInvio", progressivo);
        campo("FormatoTrasmissione", QStringLiteral("FPR12"));
        // Customers abroad have no SdI channel: the SdI's convention is seven X.
        campo("CodiceDestinatario", c.estero() ? QStringLiteral("XXXXXXX") : c.codiceDestinatario);
        if (!c.estero() && c.codiceDestinatario == u"0000000")
            campoSePresente("PECDestinatario", c.pec);
        chiudi();

        apri("CedentePrestatore");
        apri("DatiAnagrafici");
        idFiscale("IdFiscaleIVA", f.cedente.nazione, idCodice(f.cedente));
        campoSePresente("CodiceFiscale", f.cedente.codiceFiscale);
        anagrafica(f.cedente);
        campo("RegimeFiscale", f.cedente.regimeFiscale);
        chiudi();
        sede(f.cedente);
        chiudi();

        apri("CessionarioCommittente");
        apri("DatiAnagrafici");
        // An Italian customer may have just a tax code, and then the whole VAT block is left out.
        if (!c.piva.isEmpty())
            idFiscale("IdFiscaleIVA", c.nazione, idCodice(c));
        // The validator does not look at a foreign customer's tax code, so it is not put out.
        if (!c.estero())
            campoSePresente("CodiceFiscale", c.codiceFiscale);
        anagrafica(c);
        chiudi();
        sede(c);
        chiudi();
        chiudi();
    }

    void corpo(const FatturaPa& f)
    {
        apri("FatturaElettronicaBody");
        apri("DatiGenerali");
        apri("DatiGeneraliDocumento");
        campo("TipoDocumento", f.tipoDocumento);
        campo("Divisa", f.divisa);
        campo("Data", f.data);
        campo("Numero", f.numero);
        if (f.bolloVirtuale()) {
            apri("DatiBollo");
            campo("BolloVirtuale", QStringLiteral("SI"));
            campo("ImportoBollo", QStringLiteral("2.00"));
            chiudi();
        }
        campo("ImportoTotaleDocumento", dueDecimali(f.totale()));
        // A note of 450 characters gives three Causale elements of 200, 200 and 50; an empty one
        // gives none.
        for (qsizetype i = 0; i < f.note.size(); i += kCausaleMax)
            campo("Causale", f.note.mid(i, kCausaleMax));
        chiudi();
        if (!f.collegataNumero.isEmpty()) {
            apri("DatiFattureCollegate");
            campo("IdDocumento", f.collegataNumero);
            campoSePresente("Data", f.collegataData);
            chiudi();
        }
        chiudi();

        apri("DatiBeniServizi");
        for (qsizetype i = 0; i < f.righe.size(); ++i)
            linea(f.righe[i], int(i + 1));
        for (const RiepilogoFatturaPa& r : f.riepiloghi()) {
            apri("DatiRiepilogo");
            campo("AliquotaIVA", dueDecimali(r.aliquota));
            campoSePresente("Natura", r.natura);
            campo("ImponibileImporto", dueDecimali(r.imponibile));
            campo("Imposta", dueDecimali(r.imposta));
            chiudi();
        }
        chiudi();

        if (f.conDatiPagamento())
            pagamento(f);
        chiudi();
    }

    void linea(const RigaFattura& r, int numero)
    {
        apri("DettaglioLinee");
        campo("NumeroLinea", QString::number(numero));
        if (r.codice) {
            apri("CodiceArticolo");
            campo("CodiceTipo", QStringLiteral("INTERNO"));
            campo("CodiceValore", *r.codice);
            chiudi();
        }
        campo("Descrizione", r.descrizione);
        campo("Quantita", finoAOttoDecimali(r.quantita));
        campo("PrezzoUnitario", finoAOttoDecimali(r.prezzoUnitario));
        campo("PrezzoTotale", dueDecimali(r.imponibile()));
        campo("AliquotaIVA", dueDecimali(r.aliquota));
        // The nature goes with rate 0 alone, and the validator has made sure that such a row has
        // one.
        if (r.aliquota == 0)
            campo("Natura", r.natura.value_or(QString()));
        chiudi();
    }

    void pagamento(const FatturaPa& f)
    {
        QList<RataFatturaPa> rate = f.rate;
        // Without instalments the whole total becomes one payment with no due date, so the block
        // has at least one detail.
        if (rate.isEmpty())
            rate << RataFatturaPa{QString(), f.totale()};
        // Written in the normalised form, the one whose length the validator judged.
        const QString iban = IbanCheck::normalizza(f.iban);
        apri("DatiPagamento");
        campo("CondizioniPagamento", f.condizioniPagamento());
        for (const RataFatturaPa& r : rate) {
            apri("DettaglioPagamento");
            campoSePresente("Beneficiario", f.beneficiario);
            campo("ModalitaPagamento", f.modalita);
            campoSePresente("DataScadenzaPagamento", r.scadenza);
            campo("ImportoPagamento", dueDecimali(r.importo));
            campoSePresente("IBAN", iban);
            chiudi();
        }
        chiudi();
    }

    void idFiscale(const char* nome, const QString& paese, const QString& codice)
    {
        apri(nome);
        campo("IdPaese", paese);
        campo("IdCodice", codice);
        chiudi();
    }

    void anagrafica(const SoggettoFatturaPa& s)
    {
        apri("Anagrafica");
        campo("Denominazione", s.denominazione);
        chiudi();
    }

    // A foreign postcode that happens to have five digits, such as 10115, is kept; other forms
    // become 00000. An empty province fails the pattern and is left out.
    void sede(const SoggettoFatturaPa& s)
    {
        static const QRegularExpression cinqueCifre(QStringLiteral("^[0-9]{5}$"));
        static const QRegularExpression sigla(QStringLiteral("^[A-Z]{2}$"));
        apri("Sede");
        campo("Indirizzo", s.indirizzo);
        // Addresses abroad keep their own postcode out: the field takes five digits only.
        campo("CAP", cinqueCifre.match(s.cap).hasMatch() ? s.cap : QStringLiteral("00000"));
        campo("Comune", s.comune);
        if (!s.estero() && sigla.match(s.provincia).hasMatch())
            campo("Provincia", s.provincia);
        campo("Nazione", s.nazione);
        chiudi();
    }

    QXmlStreamWriter m_w;
};

} // namespace

QByteArray scriviFatturaPa(const FatturaPa& fattura, const QString& progressivoInvio)
{
    QByteArray out;
    Scrittore(&out).documento(fattura, progressivoInvio);
    return out;
}

// Country IT, id 01234567890 and progressive 00001 give IT01234567890_00001.xml. Pass the
// progressive given to scriviFatturaPa, or the name and ProgressivoInvio disagree.
QString nomeFileFatturaPa(const FatturaPa& fattura, const QString& progressivoInvio)
{
    return QStringLiteral("%1%2_%3.xml").arg(fattura.cedente.nazione, idTrasmittente(fattura), progressivoInvio);
}
