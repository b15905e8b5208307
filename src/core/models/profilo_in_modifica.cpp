#include "core/models/profilo_in_modifica.h"

#include "core/italian_format.h"
#include "core/models/voce_cassa.h"
#include "core/rules/identificativi_fiscali.h"

#include <cmath>

namespace {

std::optional<QString> vuotoNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

int percento(double coefficiente)
{
    return int(std::lround(coefficiente * 100));
}

} // namespace

const QString ProfiloInModifica::kAvvisoAliquota = QStringLiteral(
    "Vale solo se hai già chiesto la contribuzione ridotta alla cassa: si domanda prima del Modello D, non è retroattiva "
    "e senza richiesta si versa l'aliquota intera. Fa eccezione chi è pensionato del Fondo di previdenza generale, a cui "
    "viene applicata da sé.");

ProfiloInModifica ProfiloInModifica::da(const ProfiloFiscale& p, Modulo modulo)
{
    ProfiloInModifica s(modulo);
    s.tipo = p.tipo;
    s.formaSocietaria = p.formaSocietaria.value_or(QStringLiteral("SRL"));
    s.coeffKey = p.coeffKey;
    s.startup = p.startup;
    s.cassa = p.cassa;
    s.fondoId = p.cassaProfessionaleId;
    s.dataNascita = p.dataNascita;
    s.aliquotaId = p.aliquotaCassaId;
    s.altraTutela = p.altraTutela;
    s.riduzione35 = p.riduzione35;
    s.periodicita = p.periodicitaIva.value_or(PeriodicitaIva::trimestrale);
    s.perOpzione = p.ivaTrimestralePerOpzione;
    s.codiceAteco = p.codiceAteco;
    s.codiceDestinatario = p.codiceDestinatario;
    s.pec = p.pec;
    s.oggettoSociale = p.oggettoSociale;
    s.ragioneSociale = p.ragioneSociale.value_or(QString());
    s.pIva = p.pIva.value_or(QString());
    s.codiceFiscale = p.codiceFiscale.value_or(QString());
    s.indirizzo = p.indirizzo.value_or(QString());
    s.cap = p.cap.value_or(QString());
    s.comune = p.comune.value_or(QString());
    s.provincia = p.provincia.value_or(QString());
    // Whole amounts without decimals; a point reads back as the decimal mark.
    if (p.altriRedditi > 0)
        s.altriRedditi = p.altriRedditi == std::floor(p.altriRedditi) ? QString::number(qint64(p.altriRedditi))
                                                                      : QString::number(p.altriRedditi, 'f', 2);
    return s;
}

void ProfiloInModifica::scegliVoce(const AtecoVoce& voce)
{
    coeffKey = voce.coeffKey;
    cassa = voce.cassa;
    fondoId = voce.cassaProfessionaleId;
    aliquotaId.reset();
    codiceAteco = voce.codice;
    didascaliaProfessione = voce.etichetta + QStringLiteral(" · ATECO ") + voce.codice;
}

void ProfiloInModifica::scegliCassa(const RatesConfig& rates, const QString& chiave)
{
    const QList<VoceCassa> voci = vociCassa(rates);
    VoceCassa scelta = voci.value(0);
    for (const VoceCassa& v : voci)
        if (v.chiave == chiave)
            scelta = v;
    cassa = scelta.cassa;
    fondoId = scelta.cassaProfessionaleId;
    aliquotaId.reset();
}

void ProfiloInModifica::scegliAliquota(const std::optional<CassaProfessionale>& f, const QString& id)
{
    aliquotaId = id;
    bool daRichiedere = false;
    for (const AliquotaCassa& a : vociAliquota(f))
        if (a.id == id)
            daRichiedere = a.daRichiedere;
    altraTutela = daRichiedere;
}

std::optional<CassaProfessionale> ProfiloInModifica::fondo(const RatesConfig& rates) const
{
    return cassa == CassaInps::cassaProfessionale ? rates.cassaProfessionale(fondoId) : std::nullopt;
}

bool ProfiloInModifica::dataNascitaRichiesta(const RatesConfig& rates) const
{
    const auto f = fondo(rates);
    return m_modulo == Modulo::profilo && f && (f->franchigiaGiovani > 0 || f->franchigiaAdulti > 0);
}

bool ProfiloInModifica::sceltaAliquota(const RatesConfig& rates) const
{
    return m_modulo == Modulo::profilo && !vociAliquota(fondo(rates)).isEmpty();
}

bool ProfiloInModifica::interruttoreTutela(const RatesConfig& rates) const
{
    const bool conTutela = cassa == CassaInps::gestioneSeparata || cassa == CassaInps::cassaProfessionale;
    return conTutela && !sceltaAliquota(rates);
}

bool ProfiloInModifica::interruttoreRiduzione(const RatesConfig& rates) const
{
    const bool conTutela = cassa == CassaInps::gestioneSeparata || cassa == CassaInps::cassaProfessionale;
    return !conTutela && !sceltaAliquota(rates);
}

bool ProfiloInModifica::avvisoTutela(const RatesConfig& rates) const
{
    return m_modulo == Modulo::profilo && interruttoreTutela(rates) && fondo(rates) && altraTutela;
}

QString ProfiloInModifica::titoloTutela(const RatesConfig& rates) const
{
    return fondo(rates) ? QStringLiteral("Pensionato o altra copertura (aliquota ridotta)")
                        : QStringLiteral("Pensionato o altra copertura (24%)");
}

std::optional<QString> ProfiloInModifica::testoImpostato() const
{
    if (!didascaliaProfessione)
        return std::nullopt;
    return QStringLiteral("Impostato per \"") + *didascaliaProfessione + u'"';
}

// The two screens word these notes differently (typographic apostrophes and the savings hint on the profile).
QString ProfiloInModifica::notaOrdinario() const
{
    if (m_modulo == Modulo::benvenuto)
        return QStringLiteral(
            "Regime ordinario: stimo IRPEF a scaglioni + addizionali + contributi sull'utile. L'IVA è "
            "a parte.");
    return QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + contributi sull’utile. L’IVA è a "
                          "parte. Inserisci ricavi e costi nel Salvadanaio.");
}

QString ProfiloInModifica::notaSocieta() const
{
    if (m_modulo == Modulo::benvenuto)
        return QStringLiteral("Le società di capitali non vanno in forfettario: Brivana stima IRES 24% + IRAP ~3,9% "
                              "sull'utile.");
    return QStringLiteral("Le società di capitali non vanno in forfettario: Brivana stima IRES 24% + IRAP ~3,9% "
                          "sull’utile. Inserisci ricavi e costi nel Salvadanaio.");
}

QString ProfiloInModifica::sottotitoloVoce(const AtecoVoce& voce, const RatesConfig& rates) const
{
    const double* coeff = rates.coefficienti.find(voce.coeffKey);
    QString t = QStringLiteral("ATECO ") + voce.codice + QStringLiteral(" · coeff. ") +
                QString::number(coeff ? percento(*coeff) : 0) + u'%';
    if (m_modulo == Modulo::profilo)
        t += QStringLiteral(" · ") + etichettaCassa(rates, voce.cassa, voce.cassaProfessionaleId);
    return t;
}

QString ProfiloInModifica::etichettaCassa(const RatesConfig& rates, CassaInps cassa,
                                          const std::optional<QString>& fondoId)
{
    switch (cassa) {
    case CassaInps::gestioneSeparata:
        return QStringLiteral("Gestione Separata");
    case CassaInps::artigiani:
        return QStringLiteral("Artigiani");
    case CassaInps::commercianti:
        return QStringLiteral("Commercianti");
    case CassaInps::cassaProfessionale:
        break;
    }
    const auto f = rates.cassaProfessionale(fondoId);
    return f ? f->nome : QStringLiteral("Cassa professionale");
}

double ProfiloInModifica::altriRedditiVal() const
{
    QString t = altriRedditi.trimmed();
    t.remove(u'€');
    t.remove(u' ');
    const std::optional<double> v = ItalianFormat::leggiImporto(t);
    return v && *v > 0 ? *v : 0;
}

std::optional<double> ProfiloInModifica::coefficiente(const RatesConfig& rates) const
{
    return rates.coefficientePer(coeffKey);
}

ProfiloFiscale ProfiloInModifica::costruisci(double coeff) const
{
    const bool forf = tipo == TipoSoggetto::forfettario;
    const bool prof = cassa == CassaInps::cassaProfessionale;
    return ProfiloFiscale{
        .tipo = tipo,
        .coeffKey = coeffKey,
        .coefficiente = coeff,
        .startup = startup,
        .cassa = cassa,
        .cassaProfessionaleId = prof ? fondoId : std::nullopt,
        .dataNascita = dataNascita,
        .aliquotaCassaId = prof ? aliquotaId : std::nullopt,
        .altriRedditi = tipo == TipoSoggetto::ordinario ? altriRedditiVal() : 0,
        .altraTutela = altraTutela,
        .riduzione35 = riduzione35,
        .formaSocietaria = tipo == TipoSoggetto::societa ? std::optional<QString>(formaSocietaria) : std::nullopt,
        .ragioneSociale = vuotoNull(ragioneSociale),
        .periodicitaIva = forf ? std::nullopt : std::optional<PeriodicitaIva>(periodicita),
        .ivaTrimestralePerOpzione = !forf && periodicita == PeriodicitaIva::trimestrale && perOpzione,
        .pIva = vuotoNull(pIva),
        .codiceAteco = codiceAteco,
        .codiceFiscale = vuotoNull(codiceFiscale),
        .indirizzo = vuotoNull(indirizzo),
        .cap = vuotoNull(cap),
        .comune = vuotoNull(comune),
        .provincia = vuotoNull(provincia),
        .codiceDestinatario = codiceDestinatario,
        .pec = pec,
        .oggettoSociale = oggettoSociale,
    };
}

QStringList ProfiloInModifica::mancanti() const
{
    return costruisci(0).datiEmittenteMancanti();
}

std::optional<QString> ProfiloInModifica::erroreIdentificativi() const
{
    if (auto e = IdentificativiFiscali::errorePartitaIva(pIva))
        return e;
    return IdentificativiFiscali::erroreCodiceFiscale(codiceFiscale);
}
