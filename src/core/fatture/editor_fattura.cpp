#include "core/fatture/editor_fattura.h"

#include "core/catalogs/oggetto_sociale.h"
#include "core/fatture/righe_editor.h"
#include "core/models/esito_vies.h"
#include "core/money.h"
#include "core/rules/codice_destinatario.h"
#include "core/italian_format.h"
#include "core/rules/bollo.h"
#include "core/rules/iban_check.h"

#include <QRegularExpression>

namespace {

QString testo(const std::optional<QString>& v)
{
    return v.value_or(QString());
}

std::optional<QString> pieno(const QString& v)
{
    const QString t = v.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString campo(const ValueMap& m, QStringView chiave)
{
    const Value v = m.value(chiave);
    return v.isNull() ? QString() : v.textForm();
}

const QString kSaldo = QStringLiteral("Saldo fattura n. ");
const QString kFatturaN = QStringLiteral("Fattura n. ");

} // namespace

PrefillFattura PrefillFattura::duplicato(const PayloadFattura& payload)
{
    PrefillFattura p;
    p.cliente = clienteDaPayload(payload);
    p.righe = righeDaPayload(payload);
    p.note = campo(payload, u"note");
    return p;
}

PrefillFattura PrefillFattura::notaDaFattura(const PayloadFattura& payload)
{
    PrefillFattura p;
    p.cliente = clienteDaPayload(payload);
    p.righe = righeDaPayload(payload);
    p.numeroStornata = campo(payload, u"numero").trimmed();
    const QDate data = QDate::fromString(campo(payload, u"data"), Qt::ISODate);
    if (data.isValid())
        p.dataStornata = data;
    return p;
}

PrefillFattura PrefillFattura::conversione(const ValueMap& record)
{
    const PayloadFattura payload = record.value(u"payload").toMap();
    PrefillFattura p = duplicato(payload);
    p.origineId = campo(record, u"id");
    p.eliminaOrigine = campo(record, u"tipo") == u"fattura_non_trasmessa";
    return p;
}

PrefillFattura PrefillFattura::modificaDocumento(const ValueMap& record)
{
    const PayloadFattura payload = record.value(u"payload").toMap();
    PrefillFattura p = duplicato(payload);
    p.modificaId = campo(record, u"id");
    p.numero = campo(record, u"numero");
    const Value data = record.value(u"data");
    if (data.isTimestamp() || data.type() == Value::Type::DateTime)
        p.data = data.toDateTime();
    const Value pagamento = payload.value(u"pagamento");
    if (pagamento.isMap())
        p.pagamento = pagamento.toMap();
    return p;
}

ClienteFattura PrefillFattura::clienteDa(const ClienteAnagrafica& c)
{
    ClienteFattura f;
    static_cast<SoggettoFiscale&>(f) = static_cast<const SoggettoFiscale&>(c);
    f.nazione = c.nazione;
    f.codiceDestinatario = c.codiceDestinatario;
    return f;
}

PrefillFattura PrefillFattura::perCliente(const ClienteAnagrafica& c)
{
    PrefillFattura p;
    p.cliente = clienteDa(c);
    return p;
}

EditorFattura::EditorFattura(const QString& tipo, const QDateTime& adesso)
    : genere(GenereDocumento::di(tipo)), data(adesso), dataStornata(adesso.date())
{
    cliente.nazione = QStringLiteral("IT");
    cliente.codiceDestinatario = QStringLiteral("0000000");
}

bool EditorFattura::forfettario() const
{
    return profilo && profilo->tipo == TipoSoggetto::forfettario;
}

void EditorFattura::applicaPrefill(const PrefillFattura& p)
{
    origineId = p.origineId;
    eliminaOrigine = p.eliminaOrigine;
    modificaId = p.modificaId;
    if (p.cliente)
        applicaCliente(*p.cliente);
    righe.append(p.righe);
    addebitaBollo = RigheEditor::indiceRigaBollo(righe) >= 0;
    if (!p.note.isEmpty())
        note = p.note;
    if (!p.numero.trimmed().isEmpty())
        numero = p.numero.trimmed();
    if (p.data)
        data = *p.data;
    if (!p.numeroStornata.isEmpty())
        numeroStornata = p.numeroStornata;
    if (p.dataStornata)
        dataStornata = *p.dataStornata;
    if (p.pagamento) {
        const ValueMap& pag = *p.pagamento;
        const QString modalita = campo(pag, u"modalita");
        if (TerminiPagamento::metodoNoto(modalita))
            metodo = modalita;
        if (!campo(pag, u"iban").isEmpty())
            iban = campo(pag, u"iban");
        if (!campo(pag, u"beneficiario").isEmpty())
            beneficiario = campo(pag, u"beneficiario");
        const Value rateLista = pag.value(u"rate");
        if (rateLista.isList() && rateLista.toList().size() >= 2)
            termine = QStringLiteral("rate");
    }
}

void EditorFattura::applicaCliente(const ClienteFattura& c)
{
    cliente.denominazione = c.denominazione;
    cliente.piva = testo(c.piva);
    cliente.codiceFiscale = testo(c.codiceFiscale);
    cliente.indirizzo = c.indirizzo;
    cliente.cap = c.cap;
    cliente.comune = c.comune;
    cliente.provincia = c.provincia;
    cliente.codiceDestinatario = c.codiceDestinatario;
    cliente.pec = testo(c.pec);
    const QString paese = c.nazione.trimmed().toUpper();
    cliente.nazione = paese.isEmpty() ? QStringLiteral("IT") : paese;
}

void EditorFattura::applicaCliente(const ClienteAnagrafica& c)
{
    applicaCliente(PrefillFattura::clienteDa(c));
}

void EditorFattura::applicaProposta(qint64 proposta)
{
    const bool cambiato = ultimoProposto != 0 && !numero.isEmpty() &&
                          numero.trimmed() != QString::number(ultimoProposto);
    ultimoProposto = proposta;
    if (cambiato)
        return;
    numero = QString::number(proposta);
    if (genere.tipo == u"fattura" && (note.isEmpty() || notaAutomatica()))
        note = notaPagamento();
}

QString EditorFattura::notaPagamento() const
{
    // "Saldo" is the last payment: an invoice paid in instalments says so instead.
    const qsizetype n = termine == u"rate" ? rate().size() : 1;
    if (n >= 2)
        return kFatturaN + numero + QStringLiteral(", pagamento in ") + QString::number(n) + QStringLiteral(" rate");
    return kSaldo + numero;
}

bool EditorFattura::notaAutomatica() const
{
    static const QRegularExpression rateRe(QStringLiteral("^Fattura n\\. \\S+, pagamento in \\d+ rate$"));
    return note.startsWith(u"Saldo fattura n.") || rateRe.match(note).hasMatch();
}

void EditorFattura::seguiNotaPagamento()
{
    if (genere.tipo == u"fattura" && notaAutomatica())
        note = notaPagamento();
}

std::optional<QString> EditorFattura::applicaRiservato(qint64 voluto, qint64 riservato)
{
    ultimoProposto = riservato;
    if (riservato == voluto)
        return std::nullopt;
    numero = QString::number(riservato);
    if (genere.tipo == u"fattura" && notaAutomatica())
        note = notaPagamento();
    return QStringLiteral("Il numero ") + QString::number(voluto) +
           QStringLiteral(" era già stato usato: questo documento prende il n. ") + numero + u'.';
}

void EditorFattura::applicaDatiPagamento(const std::optional<ValueMap>& dati)
{
    if (!dati || inModifica())
        return;
    const QString m = campo(*dati, u"metodo");
    if (TerminiPagamento::metodoNoto(m))
        metodo = m;
    const QString i = campo(*dati, u"iban");
    if (!i.isEmpty() && iban.trimmed().isEmpty())
        iban = i;
    const QString b = campo(*dati, u"beneficiario");
    if (!b.isEmpty())
        beneficiario = b;
    const QString t = campo(*dati, u"termine");
    if (TerminiPagamento::termineNoto(t))
        termine = t;
    seguiNotaPagamento();
}

void EditorFattura::applicaAttivitaDefault(const QString& id)
{
    if (!fiscale() || attivitaId)
        return;
    const QStringList marcate = profilo ? profilo->oggettoSociale : QStringList();
    for (const AttivitaFatturabile& a : OggettoSocialeService::attivitaSelezionabili(marcate)) {
        if (a.id == id) {
            attivitaId = id;
            return;
        }
    }
}

void EditorFattura::applicaProfilo(const std::optional<ProfiloFiscale>& p)
{
    profilo = p;
    if (attivitaId && profilo && !profilo->oggettoSociale.isEmpty() && !profilo->oggettoSociale.contains(*attivitaId))
        attivitaId.reset();
}

void EditorFattura::aggiungiRiga(const RigaFattura& r)
{
    righe.append(r);
    sincronizzaRigaBollo();
}

void EditorFattura::rimuoviRiga(int indice)
{
    if (indice < 0 || indice >= righe.size())
        return;
    if (indice == RigheEditor::indiceRigaBollo(righe))
        addebitaBollo = false;
    righe.removeAt(indice);
    sincronizzaRigaBollo();
}

void EditorFattura::scegliAddebitoBollo(bool alCliente)
{
    addebitaBollo = alCliente;
    sincronizzaRigaBollo();
}

void EditorFattura::sincronizzaRigaBollo()
{
    if (!bolloDovuto())
        addebitaBollo = false;
    const int i = RigheEditor::indiceRigaBollo(righe);
    if (addebitaBollo) {
        if (i < 0)
            righe.append(RigheEditor::rigaBollo());
        else
            righe[i] = RigheEditor::rigaBollo();
    } else if (i >= 0) {
        righe.removeAt(i);
    }
}

QString EditorFattura::regimeCedente() const
{
    if (!profilo)
        return {};
    return forfettario() ? QStringLiteral("RF19") : QStringLiteral("RF01");
}

double EditorFattura::baseBollo() const
{
    return ::baseBollo(righe, regimeCedente());
}

bool EditorFattura::bolloDovuto() const
{
    return ::bolloDovuto(righe, regimeCedente());
}

ImpostazioniRate EditorFattura::impostazioniRate() const
{
    ImpostazioniRate i;
    i.termine = termine;
    i.numeroRate = numeroRate;
    i.ogniGiorni = ogniGiorni;
    i.fineMese = fineMeseRate;
    i.giaPagata = pagataEffettiva();
    i.notaCredito = notaCredito();
    return i;
}

QList<RataFattura> EditorFattura::rate() const
{
    return PianoRate::rate(totale(), data.date(), impostazioniRate());
}

QString EditorFattura::riepilogoRate() const
{
    return PianoRate::riepilogo(rate());
}

QString EditorFattura::rigaScadenza() const
{
    if (notaCredito())
        return QStringLiteral("Nota di credito: nessuna scadenza di pagamento.");
    return QStringLiteral("Scadenza: ") +
           ItalianFormat::data(TerminiPagamento::scadenzaDaTermine(termine, data.date(), pagataEffettiva()));
}

int EditorFattura::indiceContoSelezionato() const
{
    if (conti.isEmpty())
        return -1;
    const QString voluto = IbanCheck::normalizza(iban);
    for (int i = 0; i < conti.size(); ++i) {
        if (IbanCheck::normalizza(conti.at(i).iban) == voluto)
            return i;
    }
    return 0;
}

void EditorFattura::scegliConto(const QString& id)
{
    if (conti.isEmpty())
        return;
    ContoPagamento scelto = conti.first();
    for (const ContoPagamento& c : conti) {
        if (c.id == id) {
            scelto = c;
            break;
        }
    }
    iban = scelto.ibanFormattato();
    if (!scelto.intestatario.isEmpty())
        beneficiario = scelto.intestatario;
    metodo = TipoContoX::modalitaSdi(scelto.tipo);
}

std::optional<QString> EditorFattura::bloccoEmittente() const
{
    if (!profilo)
        return QStringLiteral("Non riesco a leggere i tuoi dati di fatturazione. Riprova fra un istante.");
    const QStringList mancanti = profilo->datiEmittenteMancanti();
    if (mancanti.isEmpty())
        return std::nullopt;
    return QStringLiteral("Mancano i dati di chi emette la fattura: ") + mancanti.join(QStringLiteral(", ")) +
           QStringLiteral(". Usa \"Compila i miei dati\" qui sopra: si fa una volta sola, e se hai la partita IVA "
                          "li recupero io.");
}

namespace {

// The first failing check of the fields: where it is and what it says.
std::pair<EditorFattura::Campo, std::optional<QString>> problemaCampi(const EditorFattura& e)
{
    using Campo = EditorFattura::Campo;
    if (const auto blocco = e.bloccoEmittente())
        return {Campo::emittente, blocco};
    if (e.fiscale() && !e.attivitaId)
        return {Campo::attivita, QStringLiteral("Seleziona l'attività.")};
    if (e.cliente.denominazione.trimmed().isEmpty())
        return {Campo::cliente, QStringLiteral("Inserisci la denominazione del cliente.")};
    if (e.fiscale() && testo(e.cliente.piva).trimmed().isEmpty() && testo(e.cliente.codiceFiscale).trimmed().isEmpty())
        return {Campo::cliente, QStringLiteral("Il cliente deve avere P.IVA o codice fiscale.")};
    // What SdI would refuse is said here, before a number is reserved for it.
    const QString paese = e.cliente.nazione.trimmed().toUpper();
    if (e.fiscale() && (paese.isEmpty() || paese == u"IT")) {
        if (auto errore = CodiceDestinatario::errore(e.cliente.codiceDestinatario))
            return {Campo::cliente, errore};
    }
    if (e.righe.isEmpty())
        return {Campo::righe, QStringLiteral("Aggiungi almeno una riga.")};
    for (int i = 0; i < e.righe.size(); ++i) {
        const RigaFattura& r = e.righe.at(i);
        if (r.aliquota == 0 && testo(r.natura).trimmed().isEmpty())
            return {Campo::righe,
                    QStringLiteral("Riga ") + QString::number(i + 1) +
                        QStringLiteral(
                            " ha IVA 0 ma nessuna natura dell'operazione. Rimuovila e riaggiungila indicando "
                            "la natura (es. N2.2 se l'operazione non è soggetta a IVA): senza, la fattura viene "
                            "scartata.")};
    }
    const QString n = e.numero.trimmed();
    if (n.isEmpty())
        return {Campo::numero, QStringLiteral("Inserisci il numero.")};
    static const QRegularExpression soloCifre(QStringLiteral("^[0-9]+$"));
    if (!soloCifre.match(n).hasMatch() || e.progressivo() < 1)
        return {Campo::numero,
                QStringLiteral("Il numero deve essere un numero intero (solo cifre): la serie si conta su quello. Se "
                               "usi un formato tipo \"2026/12\", scrivi solo 12.")};
    if (e.notaCredito() && e.numeroStornata.trimmed().isEmpty())
        return {Campo::numeroStornata, QStringLiteral("Indica il numero della fattura da stornare.")};
    return {Campo::nessuno, std::nullopt};
}

} // namespace

std::optional<QString> EditorFattura::validaCampi() const
{
    return problemaCampi(*this).second;
}

EditorFattura::Campo EditorFattura::campoNonValido() const
{
    return problemaCampi(*this).first;
}

PassoVies EditorFattura::passoVies() const
{
    const QString paese = cliente.nazione.trimmed();
    if (paese.isEmpty() || paese.compare(u"IT", Qt::CaseInsensitive) == 0)
        return PassoVies::nessuno;
    bool n32 = false;
    for (const RigaFattura& r : righe)
        n32 = n32 || testo(r.natura).trimmed() == u"N3.2";
    if (!n32 || testo(cliente.piva).trimmed().isEmpty())
        return PassoVies::nessuno;
    return paeseVies(paese) ? PassoVies::verifica : PassoVies::paeseNonVies;
}

ClienteFattura EditorFattura::clienteFattura() const
{
    ClienteFattura c = cliente;
    const QString paese = cliente.nazione.trimmed().toUpper();
    c.nazione = paese.isEmpty() ? QStringLiteral("IT") : paese;
    return c;
}

std::optional<ValueMap> EditorFattura::cedente() const
{
    return profilo ? profilo->toCedente() : std::nullopt;
}

qint64 EditorFattura::progressivo() const
{
    return progressivoDa(numero);
}

PayloadFattura EditorFattura::payload() const
{
    DatiPayloadFattura d;
    d.cedente = cedente().value_or(ValueMap());
    d.cliente = clienteFattura();
    d.data = data.date();
    d.numero = numero.trimmed();
    d.progressivo = progressivo();
    d.tipoDocumento = genere.tipoDocumentoSdi;
    d.righe = righe;
    d.modalita = metodo;
    d.iban = iban;
    d.beneficiario = beneficiario;
    d.note = note;
    d.rate = rate();
    d.senzaDatiPagamento = notaCredito();
    if (notaCredito()) {
        d.numeroCollegata = numeroStornata.trimmed();
        d.dataCollegata = dataStornata;
    }
    return buildFatturaPayload(d);
}

std::pair<QString, FatturaDoc> EditorFattura::voceRegistro() const
{
    const TotaliFattura t = totali();
    const double segno = notaCredito() ? -1 : 1;
    FatturaDoc voce;
    voce.data = data;
    voce.imponibile = t.imponibile * segno;
    voce.iva = t.iva * segno;
    voce.importo = Money::roundCents(t.imponibile + t.iva) * segno;
    voce.emessa = true;
    voce.numero = numero.trimmed();
    voce.controparteNome = pieno(cliente.denominazione);
    voce.contropartePiva = pieno(testo(cliente.piva));
    return std::make_pair(FatturaDoc::idEmessa(data, numero.trimmed(), genere.tipoDocumentoSdi), voce);
}

void EditorFattura::nuovoDocumento(const QDateTime& adesso)
{
    cliente = ClienteFattura();
    cliente.piva = QString();
    cliente.codiceFiscale = QString();
    cliente.pec = QString();
    cliente.nazione = QStringLiteral("IT");
    cliente.codiceDestinatario = QStringLiteral("0000000");
    numeroStornata.clear();
    iban.clear();
    note.clear();
    righe.clear();
    addebitaBollo = false;
    data = adesso;
    dataStornata = adesso.date();
    metodo = QStringLiteral("MP05");
    termine = QStringLiteral("immediata");
    giaPagata = false;
    // The next document starts from nothing: the converted proforma or quote is done with.
    origineId.reset();
    eliminaOrigine = false;
}
