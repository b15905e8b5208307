#include "core/models/rates_config.h"

#include "core/models/map_read.h"

const RatesConfig& RatesConfig::builtIn()
{
    static const RatesConfig config;
    return config;
}

OrderedTable<double> RatesConfig::coefficientiPredefiniti()
{
    OrderedTable<double> t;
    t.insert(QStringLiteral("commercio_ristorazione"), 0.40);
    t.insert(QStringLiteral("ambulante_altri"), 0.54);
    t.insert(QStringLiteral("intermediari"), 0.62);
    t.insert(QStringLiteral("altre_attivita"), 0.67);
    t.insert(QStringLiteral("professionisti"), 0.78);
    t.insert(QStringLiteral("costruzioni_immobiliare"), 0.86);
    return t;
}

OrderedTable<CassaProfessionale> RatesConfig::cassePredefinite()
{
    OrderedTable<CassaProfessionale> t;
    t.insert(QStringLiteral("enpam"), CassaProfessionale::enpam());
    return t;
}

RatesConfig RatesConfig::fromMap(const ValueMap& m)
{
    const RatesConfig& b = builtIn();
    RatesConfig c;
    auto real = [&](const char* key, double fallback) { return MapRead::real(m, QString::fromLatin1(key), fallback); };
    auto whole = [&](const char* key, int fallback) {
        return int(MapRead::whole(m, QString::fromLatin1(key), fallback));
    };
    c.anno = whole("anno", b.anno);
    c.impostaStartup = real("impostaStartup", b.impostaStartup);
    c.impostaStd = real("impostaStd", b.impostaStd);
    c.limiteRicavi = real("limiteRicavi", b.limiteRicavi);
    c.sogliaUscita = real("sogliaUscita", b.sogliaUscita);
    c.sepPiena = real("sepPiena", b.sepPiena);
    c.sepRidotta = real("sepRidotta", b.sepRidotta);
    c.minimale = real("minimale", b.minimale);
    c.sogliaScaglione = real("sogliaScaglione", b.sogliaScaglione);
    c.artFisso = real("artFisso", b.artFisso);
    c.artA1 = real("artA1", b.artA1);
    c.artA2 = real("artA2", b.artA2);
    c.comFisso = real("comFisso", b.comFisso);
    c.comA1 = real("comA1", b.comA1);
    c.comA2 = real("comA2", b.comA2);
    c.riduzioneArtCom = real("riduzioneArtCom", b.riduzioneArtCom);
    c.massimaleGestioneSeparata = real("massimaleGestioneSeparata", b.massimaleGestioneSeparata);
    c.quotaPrimoAcconto = real("quotaPrimoAcconto", b.quotaPrimoAcconto);
    c.quotaAccontoSeparata = real("quotaAccontoSeparata", b.quotaAccontoSeparata);
    c.saldoMese = whole("saldoMese", b.saldoMese);
    c.saldoGiorno = whole("saldoGiorno", b.saldoGiorno);
    c.acconto2Mese = whole("acconto2Mese", b.acconto2Mese);
    c.acconto2Giorno = whole("acconto2Giorno", b.acconto2Giorno);
    c.inpsR1Mese = whole("inpsR1Mese", b.inpsR1Mese);
    c.inpsR1Giorno = whole("inpsR1Giorno", b.inpsR1Giorno);
    c.inpsR2Mese = whole("inpsR2Mese", b.inpsR2Mese);
    c.inpsR2Giorno = whole("inpsR2Giorno", b.inpsR2Giorno);
    c.inpsR3Mese = whole("inpsR3Mese", b.inpsR3Mese);
    c.inpsR3Giorno = whole("inpsR3Giorno", b.inpsR3Giorno);
    c.inpsR4Mese = whole("inpsR4Mese", b.inpsR4Mese);
    c.inpsR4Giorno = whole("inpsR4Giorno", b.inpsR4Giorno);

    // Both maps, when given, replace the built-in ones whole.
    if (const auto coeff = MapRead::map(m, u"coefficienti")) {
        OrderedTable<double> t;
        for (const auto& [key, v] : *coeff) {
            if (!v.isNumber())
                MapRead::fail(QString(QStringLiteral("coefficienti.") + key), v, "number");
            t.insert(key, v.toDouble());
        }
        c.coefficienti = t;
    }
    if (const auto casse = MapRead::map(m, u"casseProfessionali")) {
        OrderedTable<CassaProfessionale> t;
        for (const auto& [key, v] : *casse) {
            if (!v.isMap())
                MapRead::fail(QString(QStringLiteral("casseProfessionali.") + key), v, "map");
            const QString chiave = key.trimmed().toLower();
            t.insert(chiave, CassaProfessionale::fromMap(v.toMap(), b.casseProfessionali.find(chiave)));
        }
        c.casseProfessionali = t;
    }
    return c;
}

QStringList RatesConfig::problemi() const
{
    QStringList out;
    if (limiteRicavi <= 0)
        out << QStringLiteral("limiteRicavi non positivo");
    if (sogliaUscita > 0 && sogliaUscita < limiteRicavi)
        out << QStringLiteral("sogliaUscita minore del limite ricavi");
    if (minimale > sogliaScaglione)
        out << QStringLiteral("minimale maggiore della soglia di scaglione");
    if (impostaStd <= 0 || impostaStd >= 1)
        out << QStringLiteral("impostaStd fuori scala");
    if (impostaStartup <= 0 || impostaStartup >= 1)
        out << QStringLiteral("impostaStartup fuori scala");
    if (massimaleGestioneSeparata <= 0)
        out << QStringLiteral("massimaleGestioneSeparata non positivo");
    if (quotaPrimoAcconto < 0 || quotaPrimoAcconto > 1)
        out << QStringLiteral("quotaPrimoAcconto fuori scala");
    if (quotaAccontoSeparata < 0 || quotaAccontoSeparata > 0.5)
        out << QStringLiteral("quotaAccontoSeparata fuori scala");
    for (const auto& [key, fund] : casseProfessionali)
        out << fund.problemi(key);
    for (int giorno : {saldoGiorno, acconto2Giorno, inpsR1Giorno, inpsR2Giorno, inpsR3Giorno, inpsR4Giorno}) {
        if (giorno < 1 || giorno > 31)
            out << QStringLiteral("giorno di scadenza fuori range");
    }
    for (int mese : {saldoMese, acconto2Mese, inpsR1Mese, inpsR2Mese, inpsR3Mese, inpsR4Mese}) {
        if (mese < 1 || mese > 12)
            out << QStringLiteral("mese di scadenza fuori range");
    }
    return out;
}

std::optional<CassaProfessionale> RatesConfig::cassaProfessionale(const std::optional<QString>& chiave) const
{
    if (!chiave || chiave->trimmed().isEmpty())
        return std::nullopt;
    if (const CassaProfessionale* f = casseProfessionali.find(chiave->trimmed().toLower()))
        return *f;
    return std::nullopt;
}

std::optional<double> RatesConfig::coefficientePer(const QString& chiave) const
{
    const QString k = chiave.trimmed();
    if (k.isEmpty())
        return std::nullopt;
    if (const double* c = coefficienti.find(k))
        return *c;
    return std::nullopt;
}
