/*
 * Loads the partner offers once, at construction, and shows them as rows in a single card. The
 * widget starts hidden and empty, and a coroutine fills and shows it only when the read brings at
 * least one offer. Each row opens its own link through apriLinkPartner(), with the card as the
 * context for messages.
 */
#include "screens/partner/conti_incassi_card.h"

#include "screens/partner/apri_link_partner.h"
#include "services/partner/partner_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Builds one offer's row. Type, description and note are left out when absent, so the row shrinks
// to the name and the link icon.
QWidget* riga(QWidget* card, const PartnerConto& p)
{
    auto* voce = new BvTappable;
    // offerte() recognises the rows by this name, so the two strings must stay equal.
    voce->setObjectName(QStringLiteral("offerta"));
    auto* h = new QHBoxLayout(voce);
    h->setContentsMargins(8, 10, 8, 10);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(3);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(8);
    testa->addWidget(new BvLabel(p.nome, BvTextStyle{15, 700}));
    if (!p.tipo.isEmpty())
        testa->addWidget(new BvPillola(p.tipo, BvColors::pink));
    testa->addStretch(1);
    testi->addLayout(testa);
    if (!p.descrizione.isEmpty()) {
        auto* d = new BvLabel(p.descrizione, BvTextStyle{13, 400, BvColors::textDim()});
        d->setWordWrap(true);
        testi->addWidget(d);
    }
    if (p.nota) {
        auto* n = new BvLabel(*p.nota, BvTextStyle{12, 600, BvColors::green});
        n->setObjectName(QStringLiteral("nota"));
        testi->addWidget(n);
    }
    h->addLayout(testi, 1);
    h->addWidget(new BvIconView(BvIcon("open_in_new"), 20, BvColors::textMut()));
    // The handler holds the card weakly and copies the url: p refers to a list that lives only as
    // long as the loading coroutine.
    QPointer<QWidget> contesto(card);
    voce->setOnTap([contesto, url = p.url] {
        if (contesto)
            apriLinkPartner(contesto, url);
    });
    return voce;
}

} // namespace

ContiIncassiCard::ContiIncassiCard(QWidget* parent) : QWidget(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // An explicit hide() also holds when the parent is shown later; only the show() after loading
    // undoes it.
    hide();
    // The lambda captures nothing and receives the card as a parameter, which is copied into the
    // coroutine's frame. A capture would die with the temporary lambda at the first suspension.
    [](QPointer<ContiIncassiCard> self) -> QCoro::Task<> {
        const QList<PartnerConto> offerte = co_await PartnerContiService::instance().leggi();
        // The card may have been destroyed during the wait, so self is tested before any use.
        // Leaving here, before a widget is created, also means there is nothing to clean up.
        if (!self || offerte.isEmpty())
            co_return;
        auto* corpo = new QWidget;
        auto* v = new QVBoxLayout(corpo);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* testa = new QHBoxLayout;
        testa->addWidget(new BvIconView(BvIcon("account_balance"), 22, BvColors::pink));
        testa->addWidget(new BvLabel(QStringLiteral("Conto e incassi per la tua P.IVA"), BvTextStyle{16, 700}), 1);
        v->addLayout(testa);
        // The local name differs from riga() on purpose of scope: a variable called riga would
        // hide the function the loop below calls.
        auto* riga1 = new BvLabel(QStringLiteral("Conti business e POS selezionati per chi ha partita IVA. Brivana ti "
                                                 "indirizza soltanto."),
                                  BvTextStyle{13, 400, BvColors::textDim()});
        riga1->setWordWrap(true);
        v->addWidget(riga1);
        for (const PartnerConto& p : offerte)
            v->addWidget(riga(self, p));
        auto* nota = new BvLabel(QStringLiteral(
                                     "Servizi erogati da società terze regolamentate. Solvintera è "
                                     "segnalatore/affiliato e può ricevere una commissione. Non è consulenza "
                                     "finanziaria."),
                                 BvTextStyle{11, 400, BvColors::textMut()});
        nota->setWordWrap(true);
        v->addWidget(nota);
        // Adding the finished card to the layout makes this widget its parent, so it is destroyed
        // along with it.
        self->layout()->addWidget(new GlassCard(corpo));
        self->show();
    }(this);
}

QList<BvTappable*> ContiIncassiCard::offerte() const
{
    QList<BvTappable*> out;
    for (BvTappable* t : findChildren<BvTappable*>()) {
        if (t->objectName() == u"offerta")
            out << t;
    }
    return out;
}
