#include "screens/scadenze/f24_card.h"

#include "core/euro_format.h"
#include "screens/scadenze/f24_dettaglio.h"
#include "screens/scadenze/f24_flussi.h"
#include "screens/scadenze/scadenze_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_tappable.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using ScadenzeUi::testo;

namespace {

// The texts of a form that open its detail page.
QWidget* apriDettaglio(QWidget* schermo, const F24Pagamento& f24, const QString& sopra, const QString& sotto,
                       const QColor& coloreSotto)
{
    auto* t = new BvTappable;
    t->setObjectName(QStringLiteral("apriF24"));
    auto* v = new QVBoxLayout(t);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(2);
    auto* a = new BvLabel(sopra, {13.5, 700});
    a->setElided(true);
    v->addWidget(a);
    v->addWidget(testo(sotto, 12, 400, coloreSotto));
    QPointer<QWidget> s(schermo);
    t->setOnTap([s, f24] {
        if (s)
            F24Dettaglio::apri(s, f24);
    });
    return t;
}

} // namespace

F24PagatiCard::F24PagatiCard(QWidget* schermo, const QList<F24Pagamento>& pagati, QWidget* parent)
    : GlassCard(nullptr, {18, 16, 18, 16}, BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("f24Card"));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(8);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(BvIcon("receipt_long"), 22, BvColors::pink));
    testa->addWidget(testo(QStringLiteral("F24 già pagati"), 16, 800), 1);
    col->addLayout(testa);
    col->addWidget(testo(QStringLiteral("Hai già versato qualche F24? Importalo: lo leggo e lo segno come pagato sulle "
                                        "scadenze."),
                         12.5, 400, BvColors::textDim()));
    QPointer<QWidget> s(schermo);
    for (const F24Pagamento& f : pagati) {
        auto* riga = new QWidget;
        riga->setObjectName(QStringLiteral("rigaF24Pagato"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(new BvIconView(BvIcon("check_circle"), 20, BvColors::green), 0, Qt::AlignTop);
        h->addWidget(apriDettaglio(schermo, f,
                                   euro2(f.totale) + QStringLiteral(" · ") + ScadenzeUi::giornoMeseBreve(f.data.date()),
                                   f.descrizione(), BvColors::textMut()),
                     1);
        auto* x = new BvIconButton(BvIcon("close"), 18, BvColors::textMut(), QStringLiteral("Elimina"), [s, f] {
            if (s)
                F24Flussi::elimina(s, f);
        });
        x->setObjectName(QStringLiteral("eliminaF24"));
        h->addWidget(x, 0, Qt::AlignTop);
        col->addWidget(riga);
    }
    m_aMano = BvButtons::outlined(QStringLiteral("Aggiungi versamento a mano"));
    m_aMano->setObjectName(QStringLiteral("f24AMano"));
    m_aMano->setIcon(BvIcon("edit").toQIcon(18, BvColors::pink));
    connect(m_aMano, &QPushButton::clicked, this, [s] {
        if (s)
            F24Flussi::aggiungiAMano(s);
    });
    m_importa = BvButtons::outlined(QStringLiteral("Importa F24 (PDF/foto)"));
    m_importa->setObjectName(QStringLiteral("f24Importa"));
    m_importa->setIcon(BvIcon("upload").toQIcon(18, BvColors::pink));
    connect(m_importa, &QPushButton::clicked, this, [s] {
        if (s)
            F24Flussi::importa(s);
    });
    col->addWidget(m_aMano);
    col->addWidget(m_importa);
}

QString F24DaPagareCard::quando(const F24Pagamento& f24, const QDate& oggi)
{
    if (!f24.dataNota)
        return QStringLiteral("Scadenza non indicata — apri l'F24 e inseriscila");
    const qint64 giorni = f24.giorniAllaScadenza(oggi);
    const QString data = ScadenzeUi::giornoMese(f24.data.date());
    if (giorni < 0)
        return QStringLiteral("Scaduto il ") + data + QStringLiteral(" — ") + QString::number(-giorni) +
               QStringLiteral(" giorni fa");
    if (giorni == 0)
        return QStringLiteral("Scade OGGI");
    if (giorni == 1)
        return QStringLiteral("Scade domani, ") + data;
    return QStringLiteral("Scade il ") + data + QStringLiteral(" — fra ") + QString::number(giorni) +
           QStringLiteral(" giorni");
}

F24DaPagareCard::F24DaPagareCard(QWidget* schermo, const QList<F24Pagamento>& daPagare, const QDate& oggi,
                                 QWidget* parent)
    : GlassCard(nullptr, {18, 16, 18, 16}, BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("daPagareCard"));
    double somma = 0;
    for (const F24Pagamento& f : daPagare) {
        somma += f.totale;
        m_inRitardo = m_inRitardo || f.scadutoAl(oggi);
    }
    const QColor tinta = m_inRitardo ? BvColors::red : BvColors::amber;
    setColor(bvAlpha(tinta, 0.10));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(8);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(BvIcon(m_inRitardo ? "error" : "schedule"), 22, tinta));
    auto* titolo = testo(daPagare.size() == 1 ? QStringLiteral("Hai un F24 da pagare")
                                              : QStringLiteral("Hai ") + QString::number(daPagare.size()) +
                                                    QStringLiteral(" F24 da pagare"),
                         16, 800);
    titolo->setObjectName(QStringLiteral("titoloDaPagare"));
    testa->addWidget(titolo, 1);
    testa->addWidget(new BvLabel(euro2(somma), {17, 900}));
    col->addLayout(testa);
    QPointer<QWidget> s(schermo);
    for (const F24Pagamento& f : daPagare) {
        auto* riga = new QWidget;
        riga->setObjectName(QStringLiteral("rigaDaPagare"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(apriDettaglio(schermo, f, f.descrizione(), quando(f, oggi),
                                   f.scadutoAl(oggi) ? BvColors::red : BvColors::textMut()),
                     1);
        h->addWidget(new BvLabel(euro2(f.totale), {14, 800}), 0, Qt::AlignTop);
        auto* pagato = BvButtons::text(QStringLiteral("Pagato"));
        pagato->setObjectName(QStringLiteral("segnaPagato"));
        connect(pagato, &QPushButton::clicked, this, [s, f] {
            if (s)
                F24Flussi::segnaPagato(s, f, QStringLiteral("Segnato come pagato. Non ti avviso più per questo F24."));
        });
        h->addWidget(pagato, 0, Qt::AlignTop);
        auto* x = new BvIconButton(BvIcon("close"), 18, BvColors::textMut(), QStringLiteral("Elimina"), [s, f] {
            if (s)
                F24Flussi::elimina(s, f);
        });
        x->setObjectName(QStringLiteral("eliminaDaPagare"));
        h->addWidget(x, 0, Qt::AlignTop);
        col->addWidget(riga);
    }
    col->addWidget(testo(QStringLiteral("Ti avviso il giorno prima e il giorno stesso della scadenza."), 12, 400,
                         BvColors::textMut()));
}
