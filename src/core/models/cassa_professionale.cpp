#include "core/models/cassa_professionale.h"

#include "core/models/map_read.h"

#include <algorithm>

namespace {

QString textOrEmpty(const ValueMap& m, QStringView key)
{
    const Value v = m.value(key);
    return v.isNull() ? QString() : v.textForm().trimmed();
}

// nome and dichiarazioneNome: a blank text falls back; another kind fails.
QString nonBlankText(const ValueMap& m, QStringView key, const QString& fallback)
{
    const std::optional<QString> t = MapRead::optText(m, key);
    if (t && !t->trimmed().isEmpty())
        return t->trimmed();
    return fallback;
}

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

} // namespace

AliquotaCassa AliquotaCassa::fromMap(const ValueMap& m)
{
    AliquotaCassa a;
    a.id = textOrEmpty(m, u"id");
    a.nome = textOrEmpty(m, u"nome");
    a.valore = MapRead::real(m, u"valore", 0);
    a.chiSpetta = textOrEmpty(m, u"chiSpetta");
    a.predefinita = m.value(u"predefinita") == Value(true);
    a.daRichiedere = m.value(u"daRichiedere") == Value(true);
    return a;
}

const CassaProfessionale& CassaProfessionale::enpam()
{
    static const CassaProfessionale fund = [] {
        CassaProfessionale f;
        f.nome = QStringLiteral("ENPAM — Quota B (medici e odontoiatri)");
        f.aliquotaPiena = 0.195;
        f.aliquotaRidotta = 0.0975;
        f.massimale = 150000;
        f.aliquotaOltreMassimale = 0.01;
        f.minimo = 0;
        f.franchigiaGiovani = 5446.77;
        f.franchigiaAdulti = 10059.28;
        f.etaSoglia = 40;
        f.rateizzazioni = {
            QStringLiteral("in unica soluzione, il 31 ottobre"),
            QStringLiteral("in 2 rate: 31 ottobre e 31 dicembre"),
            QStringLiteral("in 5 rate: 31 ottobre, 31 dicembre, 28 febbraio, 30 aprile, 30 giugno"),
            QStringLiteral("in 9 rate mensili, dal 31 ottobre al 30 giugno"),
        };
        f.aliquote = {
            {QStringLiteral("intera"), QStringLiteral("Aliquota intera (19,5%)"), 0.195,
             QStringLiteral("Chi esercita solo la libera professione. È anche quella che si versa se non hai "
                            "chiesto nessuna riduzione."),
             true, false},
            {QStringLiteral("meta"), QStringLiteral("Metà dell'aliquota intera (9,75%)"), 0.0975,
             QStringLiteral("Pensionati, iscritti Inps con reddito extramoenia, convenzionati e specialisti "
                            "ambulatoriali."),
             false, true},
            {QStringLiteral("ridotta"), QStringLiteral("Aliquota ridotta (2%)"), 0.02,
             QStringLiteral("Tirocinanti del corso di formazione in Medicina generale, e chi produce reddito in "
                            "intramoenia."),
             false, true},
        };
        f.dichiarazioneMese = 7;
        f.dichiarazioneGiorno = 31;
        f.dichiarazioneNome = QStringLiteral("Modello D");
        f.scadenzaMese = 10;
        f.scadenzaGiorno = 31;
        return f;
    }();
    return fund;
}

CassaProfessionale CassaProfessionale::fromMap(const ValueMap& m, const CassaProfessionale* base)
{
    const CassaProfessionale defaults;
    const CassaProfessionale& b = base ? *base : defaults;
    // Without a base the real fields default to 0 and the whole ones to the table's defaults,
    // which is exactly what a default-constructed fund holds.
    CassaProfessionale f;
    f.nome = nonBlankText(m, u"nome", b.nome);
    f.aliquotaPiena = MapRead::real(m, u"aliquotaPiena", b.aliquotaPiena);
    f.aliquotaRidotta = MapRead::real(m, u"aliquotaRidotta", b.aliquotaRidotta);
    f.massimale = MapRead::real(m, u"massimale", b.massimale);
    f.aliquotaOltreMassimale = MapRead::real(m, u"aliquotaOltreMassimale", b.aliquotaOltreMassimale);
    f.minimo = MapRead::real(m, u"minimo", b.minimo);
    f.franchigiaGiovani = MapRead::real(m, u"franchigiaGiovani", b.franchigiaGiovani);
    f.franchigiaAdulti = MapRead::real(m, u"franchigiaAdulti", b.franchigiaAdulti);
    f.etaSoglia = int(MapRead::whole(m, u"etaSoglia", b.etaSoglia));

    if (const auto list = MapRead::list(m, u"rateizzazioni")) {
        f.rateizzazioni.clear();
        for (const Value& v : *list) {
            if (v.isNull())
                continue;
            const QString t = v.textForm();
            if (!t.trimmed().isEmpty())
                f.rateizzazioni << t;
        }
    } else {
        f.rateizzazioni = b.rateizzazioni;
    }

    if (const auto list = MapRead::list(m, u"aliquote")) {
        f.aliquote.clear();
        for (const Value& v : *list) {
            if (!v.isMap())
                continue;
            const AliquotaCassa a = AliquotaCassa::fromMap(v.toMap());
            if (!a.id.isEmpty() && a.valore > 0)
                f.aliquote << a;
        }
    } else {
        f.aliquote = b.aliquote;
    }

    f.dichiarazioneMese = int(MapRead::whole(m, u"dichiarazioneMese", b.dichiarazioneMese));
    f.dichiarazioneGiorno = int(MapRead::whole(m, u"dichiarazioneGiorno", b.dichiarazioneGiorno));
    f.dichiarazioneNome = nonBlankText(m, u"dichiarazioneNome", b.dichiarazioneNome);
    f.scadenzaMese = int(MapRead::whole(m, u"scadenzaMese", b.scadenzaMese));
    f.scadenzaGiorno = int(MapRead::whole(m, u"scadenzaGiorno", b.scadenzaGiorno));
    return f;
}

QStringList CassaProfessionale::problemi(const QString& chiave) const
{
    QStringList out;
    auto add = [&](const QString& text) { out << chiave + QStringLiteral(": ") + text; };
    if (aliquotaPiena <= 0 || aliquotaPiena >= 1)
        add(QStringLiteral("aliquotaPiena fuori scala"));
    if (aliquotaRidotta < 0 || aliquotaRidotta >= 1)
        add(QStringLiteral("aliquotaRidotta fuori scala"));
    if (aliquotaOltreMassimale < 0 || aliquotaOltreMassimale >= 1)
        add(QStringLiteral("aliquotaOltreMassimale fuori scala"));
    if (massimale < 0)
        add(QStringLiteral("massimale negativo"));
    if (minimo < 0)
        add(QStringLiteral("minimo negativo"));
    if (franchigiaGiovani < 0 || franchigiaAdulti < 0)
        add(QStringLiteral("franchigia negativa"));
    if (massimale > 0 && (massimale <= franchigiaGiovani || massimale <= franchigiaAdulti))
        add(QStringLiteral("franchigia oltre il massimale"));
    if (etaSoglia < 0 || etaSoglia > 120)
        add(QStringLiteral("etaSoglia fuori range"));
    for (qsizetype i = 0; i < aliquote.size(); ++i) {
        const AliquotaCassa& a = aliquote[i];
        if (a.id.isEmpty())
            add(QStringLiteral("aliquota senza id"));
        const bool duplicata = std::any_of(aliquote.begin(), aliquote.begin() + i,
                                           [&](const AliquotaCassa& p) { return p.id == a.id; });
        if (duplicata)
            add(QStringLiteral("aliquota duplicata ") + quoted(a.id));
        if (a.valore <= 0 || a.valore >= 1)
            add(QStringLiteral("aliquota ") + quoted(a.id) + QStringLiteral(" fuori scala"));
    }
    if (!aliquote.isEmpty() &&
        std::none_of(aliquote.begin(), aliquote.end(), [](const AliquotaCassa& a) { return a.predefinita; }))
        add(QStringLiteral("nessuna aliquota predefinita"));
    if (dichiarazioneMese < 0 || dichiarazioneMese > 12)
        add(QStringLiteral("mese della dichiarazione fuori range"));
    if (dichiarazioneGiorno < 0 || dichiarazioneGiorno > 31)
        add(QStringLiteral("giorno della dichiarazione fuori range"));
    if (scadenzaMese < 1 || scadenzaMese > 12)
        add(QStringLiteral("mese di scadenza fuori range"));
    if (scadenzaGiorno < 1 || scadenzaGiorno > 31)
        add(QStringLiteral("giorno di scadenza fuori range"));
    return out;
}

double CassaProfessionale::aliquotaScelta(const std::optional<QString>& sceltaId, bool ridotta) const
{
    if (!aliquote.isEmpty() && sceltaId && !sceltaId->trimmed().isEmpty()) {
        if (const auto a = aliquotaPerId(sceltaId))
            return a->valore;
    }
    return ridotta ? aliquotaRidotta : aliquotaPiena;
}

std::optional<AliquotaCassa> CassaProfessionale::aliquotaPerId(const std::optional<QString>& id) const
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    const QString wanted = id->trimmed();
    for (const AliquotaCassa& a : aliquote) {
        if (a.id == wanted)
            return a;
    }
    return std::nullopt;
}

std::optional<QString> CassaProfessionale::aliquotaPredefinitaId() const
{
    if (aliquote.isEmpty())
        return std::nullopt;
    for (const AliquotaCassa& a : aliquote) {
        if (a.predefinita)
            return a.id;
    }
    return aliquote.first().id;
}

double CassaProfessionale::franchigiaPer(std::optional<int> eta) const
{
    if (franchigiaGiovani == 0 && franchigiaAdulti == 0)
        return 0;
    if (!eta)
        return std::min(franchigiaGiovani, franchigiaAdulti);
    return *eta < etaSoglia ? franchigiaGiovani : franchigiaAdulti;
}

double CassaProfessionale::contributo(double reddito, std::optional<int> eta,
                                      const std::optional<QString>& aliquotaCassaId, bool altraTutela) const
{
    if (reddito <= 0)
        return 0;
    const double franchigia = franchigiaPer(eta);
    if (reddito - franchigia <= 0)
        return minimo;
    const double aliquota = aliquotaScelta(aliquotaCassaId, altraTutela);
    const bool conTetto = massimale > 0;
    const double base = std::max(0.0, (conTetto ? std::min(reddito, massimale) : reddito) - franchigia);
    const double eccedenza = conTetto && reddito > massimale ? reddito - massimale : 0;
    return std::max(minimo, base * aliquota + eccedenza * aliquotaOltreMassimale);
}
