#include "screens/scadenze/prospetto_anno_card.h"

#include "core/euro_format.h"
#include "core/fiscale/differenza_f24.h"
#include "screens/scadenze/scadenze_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"

#include <QVBoxLayout>

using ScadenzeUi::testo;

ProspettoAnnoCard::ProspettoAnnoCard(const QuadroScadenze& q, QWidget* parent)
    : GlassCard(nullptr, {20, 18, 20, 18}, BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("prospettoCard"));
    const ProspettoAnno p = q.prospetto();
    const QString anno = QString::number(q.oggi.date().year());
    QVBoxLayout* col = contentLayout();
    col->setSpacing(4);
    col->addWidget(new BvOcchiello(QStringLiteral("Il conto dell'anno, voce per voce")));
    col->addWidget(testo(QStringLiteral("Quanto hai già pagato"), 17, 800, BvColors::green));
    if (p.inps > 0.01)
        col->addWidget(ScadenzeUi::riga(QStringLiteral("Contributi INPS"), euro2(p.inps),
                                        p.saldoAnnoScorso > 0.01
                                            ? QStringLiteral("di cui ") + euro2(p.saldoAnnoScorso) +
                                                  QStringLiteral(" è il saldo dell'anno scorso, versato a febbraio")
                                            : QString()));
    if (p.imposte > 0.01)
        col->addWidget(ScadenzeUi::riga(QStringLiteral("Imposte"), euro2(p.imposte)));
    for (const CoperturaScadenze::SuScadenzaPagata& e : q.copertura.suScadenzePagate) {
        const QString titolo = e.scadenza >= 0 && e.scadenza < q.scadenze.size() ? q.scadenze[e.scadenza].titolo
                                                                                 : QString();
        // Only the initial goes down after "In più su": IRPEF, IRES and IRAP keep their capitals.
        const QString nome = titolo.isEmpty() ? titolo : titolo.left(1).toLower() + titolo.mid(1);
        col->addWidget(ScadenzeUi::riga(QStringLiteral("In più su ") + nome, euro2(e.importo),
                                        QStringLiteral("la stima dell'app era più bassa del dovuto vero")));
    }
    for (const ProspettoAnno::Gruppo& g : p.altriAnni)
        col->addWidget(ScadenzeUi::riga(g.etichetta, euro2(g.importo),
                                        QStringLiteral("riferito a un altro anno: non copre le scadenze del ") + anno));
    for (const ProspettoAnno::Gruppo& g : p.fuoriCalendario)
        col->addWidget(ScadenzeUi::riga(g.etichetta, euro2(g.importo),
                                        QStringLiteral("non è una scadenza di Brivana, ma è dovuto lo stesso")));
    if (q.copertura.nonAbbinato > 0.01)
        col->addWidget(ScadenzeUi::riga(QStringLiteral("Senza causale riconosciuta"), euro2(q.copertura.nonAbbinato)));
    col->addWidget(new BvLinea);
    const double totalePagato = q.copertura.totalePagato();
    col->addWidget(ScadenzeUi::riga(QStringLiteral("Totale versato o compensato nel ") + anno, euro2(totalePagato), {},
                                    true, BvColors::green));
    if (const std::optional<QString> differenza = DifferenzaF24::notaAnno(totalePagato, q.pagatoTotale)) {
        auto* nota = testo(*differenza, 12, 400, BvColors::textMut());
        nota->setObjectName(QStringLiteral("notaCompensazione"));
        col->addWidget(nota);
    }
    col->addSpacing(10);
    col->addWidget(testo(QStringLiteral("Quanto resta per chiudere l'anno"), 17, 800,
                         p.daPagare > 0.01 ? BvColors::red : BvColors::green));
    const QDate oggi = q.oggi.date();
    for (qsizetype i : p.aperte) {
        const Scadenza& s = q.scadenze[i];
        const bool scaduta = s.giorniMancanti(oggi) < 0;
        col->addWidget(ScadenzeUi::riga(s.titolo + QStringLiteral(" · ") + ScadenzeUi::giornoMeseBreve(s.data),
                                        euro2(q.residuo(i)), scaduta ? QStringLiteral("già scaduta") : QString(), false,
                                        scaduta ? std::optional<QColor>(BvColors::red) : std::nullopt));
    }
    if (p.aperte.isEmpty()) {
        col->addWidget(testo(QStringLiteral("Niente: tutte le scadenze del calendario risultano coperte."), 13, 400,
                             BvColors::textMut()));
    } else {
        col->addWidget(new BvLinea);
        col->addWidget(
            ScadenzeUi::riga(QStringLiteral("Totale da versare"), euro2(p.daPagare), {}, true, BvColors::red));
    }
    col->addSpacing(8);
    col->addWidget(testo(QStringLiteral("Gli importi delle scadenze future sono stime sui tuoi incassi. Il saldo "
                                        "dell'anno scorso Brivana non può conoscerlo: se il commercialista ti dà un "
                                        "importo diverso, vale il suo."),
                         11.5, 400, BvColors::textMut()));
}

QStringList ProspettoAnnoCard::etichette() const
{
    QStringList out;
    for (BvLabel* l : findChildren<BvLabel*>(QStringLiteral("etichettaRiga")))
        out << l->text();
    return out;
}
