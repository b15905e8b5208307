#pragma once

#include "core/catalogs/ateco_search.h"
#include "core/models/cassa_professionale.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/rates_config.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fiscal profile while the user edits it, for the first-run wizard and the
// profile screen alike: what each choice sets, which blocks the regime and the
// pension scheme show, their texts, and the ProfiloFiscale built from it all.
// Values of blocks a regime hides stay and are saved by the building rules.
class ProfiloInModifica
{
public:
    // The wizard says a little less than the profile screen.
    enum class Modulo { benvenuto, profilo };

    explicit ProfiloInModifica(Modulo modulo = Modulo::profilo) : m_modulo(modulo) {}
    // The stored profile as its editing state; no profession caption.
    static ProfiloInModifica da(const ProfiloFiscale& p, Modulo modulo = Modulo::profilo);

    // Choices.
    TipoSoggetto tipo = TipoSoggetto::forfettario;
    QString formaSocietaria = QStringLiteral("SRL");
    QString coeffKey = QStringLiteral("professionisti");
    bool startup = false;
    CassaInps cassa = CassaInps::gestioneSeparata;
    std::optional<QString> fondoId;
    std::optional<QDate> dataNascita;
    std::optional<QString> aliquotaId;
    bool altraTutela = false;
    bool riduzione35 = false;
    PeriodicitaIva periodicita = PeriodicitaIva::trimestrale;
    bool perOpzione = false;
    std::optional<QString> codiceAteco;
    std::optional<QString> didascaliaProfessione;
    // Kept as loaded: no field edits them here.
    std::optional<QString> codiceDestinatario;
    std::optional<QString> pec;
    QStringList oggettoSociale;

    // Field texts, as typed.
    QString ragioneSociale;
    QString pIva;
    QString codiceFiscale;
    QString indirizzo;
    QString cap;
    QString comune;
    QString provincia;
    QString altriRedditi;

    Modulo modulo() const { return m_modulo; }

    // A profession found by the search: activity group, scheme, fund and ATECO code, and the caption.
    void scegliVoce(const AtecoVoce& voce);
    // The pension entry with `chiave` (the first one when none has it); the fund rate is chosen again.
    void scegliCassa(const RatesConfig& rates, const QString& chiave);
    // A rate of the fund: the other-coverage flag follows whether it must be asked for.
    void scegliAliquota(const std::optional<CassaProfessionale>& fondo, const QString& id);

    // Blocks shown for the regime and the scheme.
    bool bloccoForfettario() const { return tipo == TipoSoggetto::forfettario; }
    bool bloccoSocieta() const { return tipo == TipoSoggetto::societa; }
    bool bloccoCassa() const { return tipo != TipoSoggetto::societa; }
    bool bloccoIva() const { return tipo != TipoSoggetto::forfettario; }
    bool bloccoOrdinario() const { return tipo == TipoSoggetto::ordinario; }
    bool bloccoNomeFattura() const { return tipo != TipoSoggetto::societa; }
    // The known fund of the scheme, none for the INPS schemes and unknown funds.
    std::optional<CassaProfessionale> fondo(const RatesConfig& rates) const;
    bool dataNascitaRichiesta(const RatesConfig& rates) const;
    bool sceltaAliquota(const RatesConfig& rates) const;
    bool interruttoreTutela(const RatesConfig& rates) const;
    bool interruttoreRiduzione(const RatesConfig& rates) const;
    bool avvisoTutela(const RatesConfig& rates) const;
    bool interruttoreOpzione() const
    {
        return m_modulo == Modulo::profilo && periodicita == PeriodicitaIva::trimestrale;
    }
    // Only the profile asks for the other income, notes the VAT dates and ends with the VAT number.
    bool bloccoAltriRedditi() const { return m_modulo == Modulo::profilo && tipo == TipoSoggetto::ordinario; }
    bool notaIva() const { return m_modulo == Modulo::profilo; }
    bool campoPartitaIva() const { return m_modulo == Modulo::profilo; }

    // Texts.
    QString titoloTutela(const RatesConfig& rates) const;
    std::optional<QString> testoImpostato() const;
    QString notaOrdinario() const;
    QString notaSocieta() const;
    QString sottotitoloVoce(const AtecoVoce& voce, const RatesConfig& rates) const;
    static QString etichettaCassa(const RatesConfig& rates, CassaInps cassa, const std::optional<QString>& fondoId);
    static const QString kAvvisoAliquota;

    // The other-income text as an amount: "€ 52.000,50" gives 52000.5, anything not above zero 0.
    double altriRedditiVal() const;
    // The coefficient the rates give for the activity group; none when they lack it.
    std::optional<double> coefficiente(const RatesConfig& rates) const;
    ProfiloFiscale costruisci(double coefficiente) const;
    // The issuer items still missing, on the unsaved values.
    QStringList mancanti() const;
    // The refusal of a malformed VAT number or tax code, none when both are acceptable.
    std::optional<QString> erroreIdentificativi() const;

private:
    Modulo m_modulo;
};
