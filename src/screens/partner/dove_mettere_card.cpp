/*
 * Offers two destinations for money set aside: a dedicated account and an investment partner. The
 * first button depends on the configured link alone. The second depends on m_partner, which starts
 * empty and is replaced when the partner service answers. mostraPartner() sets that button's label
 * and state from the list, and the click handler picks the matching action: the configured link,
 * the single partner's page or a sheet to choose from.
 */
#include "screens/partner/dove_mettere_card.h"

#include "config/partner_links.h"
#include "screens/partner/apri_link_partner.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One option of the card, its border pink when it is the recommended one.
class OpzioneBox : public QWidget
{
public:
    OpzioneBox(bool evidenziata, QWidget* parent = nullptr) : QWidget(parent), m_evidenziata(evidenziata) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_evidenziata ? BvColors::pink : BvColors::glassBorder(), m_evidenziata ? 1.5 : 1));
        p.setBrush(bvAlpha(BvColors::white, 0.04));
        // The pen straddles the outline, so a 1.5 px border reaches 0.75 px outwards; the 1 px
        // inset keeps it from being clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }

private:
    bool m_evidenziata;
};

// Wrapping is on for every text made here, so long Italian sentences grow in height instead of
// widening the card.
BvLabel* testo(const QString& t, qreal size, QColor colore = BvColors::textDim(), int peso = 400)
{
    auto* l = new BvLabel(t, BvTextStyle{size, peso, colore});
    l->setWordWrap(true);
    return l;
}

// Stacks the optional pill, the icon with the title, the explanation and the button in one box.
// The layout gives the box ownership of the button, while the caller may keep a plain pointer to
// it.
QWidget* opzione(bool evidenziata, QWidget* pillola, BvIcon icona, QColor coloreIcona, const QString& titolo,
                 const QString& spiegazione, QPushButton* pulsante)
{
    auto* box = new OpzioneBox(evidenziata);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(8);
    // The pill is optional: the second option passes null and starts directly with its title.
    if (pillola)
        v->addWidget(pillola, 0, Qt::AlignLeft);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(std::move(icona), 22, coloreIcona));
    testa->addWidget(testo(titolo, 15, BvColors::white, 700), 1);
    v->addLayout(testa);
    v->addWidget(testo(spiegazione, 13));
    v->addWidget(pulsante);
    return box;
}

} // namespace

DoveMettereCard::DoveMettereCard(QWidget* parent) : QWidget(parent)
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(BvIcon("account_balance_wallet"), 22, BvColors::pink));
    testa->addWidget(testo(QStringLiteral("Dove metti i soldi accantonati?"), 16, BvColors::white, 700), 1);
    v->addLayout(testa);
    v->addWidget(
        testo(QStringLiteral("Brivana ti indirizza, non muove i tuoi soldi. Il trasferimento lo fai tu dal tuo "
                             "conto."),
              13));

    const PartnerLinks& links = PartnerLinks::current();
    m_mypos = BvButtons::filled(QStringLiteral("Apri conto myPOS gratis"));
    // The state is read once, here; without an active link the button stays visible but cannot be
    // clicked.
    m_mypos->setEnabled(links.myposAttivo());
    // The address is read again at each click, so the handler holds no reference to the
    // configuration.
    connect(m_mypos, &QPushButton::clicked, this, [this] { apriLinkPartner(this, PartnerLinks::current().mypos); });
    v->addWidget(opzione(true, new BvPillola(QStringLiteral("Consigliato per il fondo tasse"), BvColors::pink),
                         BvIcon("savings"), BvColors::pink, QStringLiteral("Tienili al sicuro · conto myPOS"),
                         QStringLiteral("Un conto dedicato, gratis per P.IVA. I soldi delle tasse restano separati "
                                        "dall'operativo, così non li tocchi."),
                         m_mypos));

    // Created without text because mostraPartner() gives it both label and state before the
    // constructor ends.
    m_surplus = BvButtons::outlined(QString());
    // The choice is made at click time from the current m_partner, so a single connection serves
    // both before and after the list arrives. With 0 partners it opens the robo link, with 1 that
    // partner's page, with 3 the sheet.
    connect(m_surplus, &QPushButton::clicked, this, [this] {
        if (m_partner.size() == 1)
            apriLinkPartner(this, m_partner.first().url);
        else if (m_partner.isEmpty())
            apriLinkPartner(this, PartnerLinks::current().robo);
        else
            scegliPartner();
    });
    v->addWidget(opzione(false, nullptr, BvIcon("trending_up"), BvColors::green,
                         QStringLiteral("Fai crescere il surplus"),
                         QStringLiteral("Hai un extra oltre le tasse? Investilo con un robo-advisor selezionato: in "
                                        "automatico, rischio moderato."),
                         m_surplus));
    v->addWidget(
        testo(QStringLiteral("Informativo, non è consulenza finanziaria. Investire comporta rischi. Solvintera è "
                             "consulente myPOS e segnalatore/affiliato di robo-advisor terzi."),
              11, BvColors::textMut()));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new GlassCard(corpo));

    // The first call with an empty list makes the button usable during the load, falling back on
    // the configured link if it is active.
    mostraPartner({});
    // The pointer travels as a parameter, not as a capture, so it lives in the coroutine's frame
    // across the wait. It turns null if the card is destroyed meanwhile, and the result is then
    // dropped.
    [](QPointer<DoveMettereCard> self) -> QCoro::Task<> {
        const QList<PartnerInvestimento> partner = co_await PartnerService::instance().leggi();
        if (self)
            self->mostraPartner(partner);
    }(this);
}

void DoveMettereCard::mostraPartner(const QList<PartnerInvestimento>& partner)
{
    // The list is stored together with the label because the click handler and scegliPartner()
    // read it later.
    m_partner = partner;
    // One partner is enough to enable the button, even when the configured link is not active;
    // with neither, it reads "In arrivo" and is disabled.
    const bool attivo = !partner.isEmpty() || PartnerLinks::current().roboAttivo();
    // The thresholds mirror the click handler: 0 or 1 partner leads straight to a page and gets
    // the generic label, while 3 give "Scopri i 3 partner" and the sheet.
    if (!attivo)
        m_surplus->setText(QStringLiteral("In arrivo"));
    else if (partner.size() < 2)
        m_surplus->setText(QStringLiteral("Scopri i robo-advisor"));
    else
        m_surplus->setText(QStringLiteral("Scopri i %1 partner").arg(partner.size()));
    m_surplus->setEnabled(attivo);
}

// Called only with two or more partners. Builds a sheet with one tappable row for each, in the
// order of m_partner.
void DoveMettereCard::scegliPartner()
{
    auto* contenuto = new QWidget;
    auto* v = new QVBoxLayout(contenuto);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);
    v->addWidget(testo(QStringLiteral("Operatori selezionati"), 18, BvColors::white, 700));
    v->addWidget(testo(QStringLiteral("Servizi erogati da società terze regolamentate. Solvintera è segnalatore e può "
                                      "ricevere una commissione."),
                       13));
    // The sheet is created before the rows because their handlers need a pointer to close it; the
    // rows are still added to contenuto afterwards, before it opens.
    auto* foglio = new BvSheet(this, contenuto);
    QPointer<BvSheet> f(foglio);
    QPointer<DoveMettereCard> self(this);
    for (const PartnerInvestimento& p : m_partner) {
        auto* voce = new BvTappable;
        voce->setObjectName(QStringLiteral("partnerInvestimento"));
        auto* h = new QHBoxLayout(voce);
        h->setContentsMargins(12, 10, 12, 10);
        auto* testi = new QVBoxLayout;
        testi->addWidget(testo(p.nome, 15, BvColors::white, 700));
        if (!p.descrizione.isEmpty())
            testi->addWidget(testo(p.descrizione, 13));
        // An optional note: the line is added only when the partner has one.
        if (p.nota)
            testi->addWidget(testo(*p.nota, 12, BvColors::pink, 600));
        h->addLayout(testi, 1);
        h->addWidget(new BvIconView(BvIcon("open_in_new"), 20, BvColors::textMut()));
        // Sheet and card are held weakly because either may be gone by the time of the tap. The
        // url is copied, so the handler does not depend on the loop's reference into m_partner.
        voce->setOnTap([f, self, url = p.url] {
            // The sheet closes before the link opens, and a failure message goes to the card's
            // window, not to the sheet.
            if (f)
                f->done(0);
            if (self)
                apriLinkPartner(self, url);
        });
        v->addWidget(new GlassCard(voce, QMargins(0, 0, 0, 0)));
    }
    foglio->open();
}
