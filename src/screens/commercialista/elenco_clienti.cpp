/*
 * Lists an accountant's clients as rows and opens the chat of the one tapped, beside the list or
 * on a page of its own, depending on how many panes are shown. The constructor builds the rows
 * once from m_clienti and files each row, menu button and spinner under the client's uid, where
 * the later methods look them up. Removal goes through the same two coroutines as the chat's bar,
 * with the spinner standing in for the row's menu.
 */
#include "screens/commercialista/elenco_clienti.h"

#include "screens/commercialista/chat_con_revoca.h"
#include "screens/commercialista/commercialista_chat_screen.h"
#include "theme/bv_colors.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_page.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

ElencoClienti::ElencoClienti(QList<ClienteAbbinato> clienti, QWidget* parent)
    : QWidget(parent), m_clienti(std::move(clienti))
{
    auto* colonna = new QWidget;
    auto* v = new QVBoxLayout(colonna);
    v->setContentsMargins(0, 16, 0, 24);
    v->setSpacing(10);
    v->addWidget(new BvOcchiello(QStringLiteral("Collaborazione")));
    v->addWidget(new BvLabel(QStringLiteral("I tuoi clienti"), BvTextStyle{22, 700}));
    v->addWidget(new BvLabel(QStringLiteral("Tocca un cliente per aprire la vostra chat."),
                             BvTextStyle{14, 400, BvColors::textDim()}));
    for (const ClienteAbbinato& c : m_clienti) {
        auto* voce = new BvTappable;
        voce->setObjectName(QStringLiteral("voceCliente"));
        auto* h = new QHBoxLayout(voce);
        h->setContentsMargins(14, 10, 8, 10);
        h->setSpacing(12);
        h->addWidget(iniziale(c.nome, 36));
        h->addWidget(new BvLabel(c.nome, BvTextStyle{15, 600}), 1);
        auto* menu = new QToolButton;
        menu->setText(QStringLiteral("⋮"));
        menu->setToolTip(QStringLiteral("Altre azioni"));
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setStyleSheet(
            QStringLiteral("QToolButton { color: white; border: none; font-size: 18px; padding: 4px 8px; }"
                           "QToolButton::menu-indicator { image: none; }"));
        auto* azioni = new QMenu(menu);
        // The client is copied into this closure and the tap's below: both run long after the
        // loop's reference has ended.
        azioni->addAction(QStringLiteral("Rimuovi il cliente"), this, [this, c] { rimuovi(c); });
        menu->setMenu(azioni);
        h->addWidget(menu);
        auto* spinner = new BvSpinner(18, 2);
        spinner->hide();
        h->addWidget(spinner);
        voce->setOnTap([this, c] { apri(c); });
        auto* card = new GlassCard(voce, QMargins(0, 0, 0, 0));
        v->addWidget(card);
        m_voci.insert(c.uid, voce);
        m_menu.insert(c.uid, menu);
        m_spinner.insert(c.uid, spinner);
    }
    v->addStretch(1);

    auto* segnaposto = new BvLabel(QStringLiteral("Scegli un cliente per aprire qui la vostra chat."),
                                   BvTextStyle{14, 400, BvColors::textMut()});
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    m_riquadri = new AdaptiveTwoPane(new BvColonnaScorrevole(colonna, 640), nullptr, segnaposto, 840);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->addWidget(m_riquadri);
}

QList<BvTappable*> ElencoClienti::voci() const
{
    QList<BvTappable*> out;
    // Walking the clients rather than the map gives the rows in the order they are shown.
    for (const ClienteAbbinato& c : m_clienti)
        out << m_voci.value(c.uid);
    return out;
}

void ElencoClienti::apri(const ClienteAbbinato& c)
{
    // Beside the list the chat brings its own removal bar. The page opened below holds the chat
    // alone, leaving removal to the row's menu, and does not touch m_scelto, so no row is
    // highlighted for it.
    if (m_riquadri->showsTwoPanes()) {
        m_scelto = c.uid;
        m_riquadri->setSecondary(new ChatConRevoca(c.dmId, c.uid, c.nome, false));
        aggiornaSelezione();
        return;
    }
    openBvPage(this, c.nome, new CommercialistaChatScreen(c.dmId, c.uid, c.nome, LatoChat::commercialista));
}

void ElencoClienti::aggiornaSelezione()
{
    for (const ClienteAbbinato& c : m_clienti) {
        // The colour belongs to the card around the row, reached as its parent; if the parent is
        // something else the cast gives null and the row is skipped. Going through all clients
        // also clears the highlight of the earlier choice.
        auto* card = qobject_cast<GlassCard*>(m_voci.value(c.uid)->parentWidget());
        if (card)
            card->setColor(c.uid == m_scelto ? bvAlpha(BvColors::pink, 0.18) : BvColors::glassFill());
    }
}

void ElencoClienti::rimuovi(const ClienteAbbinato& c)
{
    // The client is taken by value because the reference points into the menu action's closure,
    // which goes away if the list is destroyed during a wait.
    [](QPointer<ElencoClienti> self, ClienteAbbinato c) -> QCoro::Task<> {
        const bool si = co_await confermaRimozione(self.data(), false, c.nome);
        if (!si || !self)
            co_return;
        self->m_menu.value(c.uid)->hide();
        self->m_spinner.value(c.uid)->show();
        // The outcome is shown on the window, which remains if this list is replaced while the
        // backend works.
        QPointer<QWidget> contesto = self->window();
        co_await eseguiRimozione(contesto, c.uid, c.nome + QStringLiteral(": cliente rimosso."));
        if (!self)
            co_return;
        // The row comes back after a success too, since nothing here takes it out; a changed link
        // makes the accountant screen build a new view.
        self->m_spinner.value(c.uid)->hide();
        self->m_menu.value(c.uid)->show();
    }(this, c);
}
