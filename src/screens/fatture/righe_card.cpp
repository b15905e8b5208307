#include "screens/fatture/righe_card.h"

#include "core/euro_format.h"
#include "core/fatture/righe_editor.h"
#include "core/models/totali_fattura.h"
#include "screens/fatture/editor_ui.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/glass_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

RigheCard::RigheCard(std::function<void()> onAggiungi, std::function<void(int)> onRimuovi, QWidget* parent)
    : QWidget(parent), m_onAggiungi(std::move(onAggiungi)), m_onRimuovi(std::move(onRimuovi))
{
    setObjectName(QStringLiteral("righeCard"));
    m_aggiungi = new BvBottoneTenue("add", QStringLiteral("Aggiungi"), [this] {
        if (m_onAggiungi)
            m_onAggiungi();
    });
    m_aggiungi->setObjectName(QStringLiteral("aggiungiRiga"));
    GlassCard* c = EditorUi::card(QStringLiteral("Righe del documento"), m_aggiungi);
    QVBoxLayout* col = EditorUi::corpo(c);

    m_vuoto = EditorUi::nota(QStringLiteral("Nessuna riga: aggiungi almeno una voce, è quella che fa il totale."));
    col->addWidget(m_vuoto);
    m_lista = new QVBoxLayout;
    m_lista->setContentsMargins(0, 0, 0, 0);
    m_lista->setSpacing(2);
    col->addLayout(m_lista);

    m_totali = new QWidget;
    auto* tot = new QVBoxLayout(m_totali);
    tot->setContentsMargins(0, 4, 0, 0);
    tot->setSpacing(0);
    auto* divisore = new QFrame;
    divisore->setFixedHeight(1);
    divisore->setStyleSheet(
        QStringLiteral("background: %1;").arg(bvAlpha(BvColors::white, 0.14).name(QColor::HexArgb)));
    tot->addWidget(divisore);
    tot->addSpacing(6);
    tot->addWidget(rigaTot(QStringLiteral("Imponibile"), QString(), false, &m_imponibile));
    tot->addWidget(rigaTot(QStringLiteral("IVA"), QString(), false, &m_iva));
    tot->addWidget(rigaTot(QStringLiteral("Totale"), QString(), true, &m_totale));
    col->addWidget(m_totali);

    auto* fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(c);
    setRighe({});
}

void RigheCard::setRighe(const QList<RigaFattura>& righe)
{
    // Every keystroke of the editor redraws; the lines are rebuilt only when the rows change.
    if (m_mostrate && *m_mostrate == righe)
        return;
    m_mostrate = righe;
    // The tap that removes a row runs inside one of these lines: they go later.
    for (QWidget* l : std::as_const(m_linee)) {
        l->hide();
        m_lista->removeWidget(l);
        l->deleteLater();
    }
    m_linee.clear();
    m_dettagli.clear();
    m_chiudi.clear();
    for (int i = 0; i < righe.size(); ++i) {
        QWidget* l = linea(righe[i], i);
        m_lista->addWidget(l);
        m_linee << l;
    }
    m_vuoto->setVisible(righe.isEmpty());
    m_totali->setVisible(!righe.isEmpty());
    const TotaliFattura t = TotaliFattura::da(righe);
    m_imponibile->setText(euro2(t.imponibile));
    m_iva->setText(euro2(t.iva));
    m_totale->setText(euro2(t.totale()));
}

void RigheCard::setAggiungiAbilitato(bool on)
{
    m_aggiungi->setEnabled(on);
    for (QWidget* c : m_chiudi)
        c->setEnabled(on);
}

QWidget* RigheCard::linea(const RigaFattura& riga, int indice)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("riga_%1").arg(indice));
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 6, 0, 6);
    r->setSpacing(10);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    auto* titolo = new BvLabel(RigheEditor::titolo(riga), {14.5, 600});
    titolo->setElided(true);
    testi->addWidget(titolo);
    auto* sotto = new BvLabel(RigheEditor::dettaglio(riga), {12, 400, BvColors::textMut()});
    sotto->setElided(true);
    testi->addWidget(sotto);
    r->addLayout(testi, 1);
    r->addWidget(new BvLabel(euro2(riga.imponibile()), {14.5, 600}), 0, Qt::AlignVCenter);
    auto* chiudi = new BvIconButton("close", 18, BvColors::textMut(), QStringLiteral("Rimuovi riga"), [this, indice] {
        if (m_onRimuovi)
            m_onRimuovi(indice);
    });
    chiudi->setObjectName(QStringLiteral("rimuoviRiga_%1").arg(indice));
    chiudi->setEnabled(m_aggiungi->isEnabled());
    r->addWidget(chiudi, 0, Qt::AlignVCenter);
    m_dettagli << sotto;
    m_chiudi << chiudi;
    return w;
}

QWidget* RigheCard::rigaTot(const QString& etichetta, const QString& valore, bool bold, BvLabel** etichettaValore)
{
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, bold ? 8 : 3, 0, bold ? 4 : 3);
    auto* sx = new BvLabel(etichetta,
                           bold ? BvTextStyle{16, 700, BvColors::white} : BvTextStyle{13.5, 500, BvColors::textDim()});
    sx->setElided(true);
    r->addWidget(sx, 1);
    auto* dx = new BvLabel(valore, bold ? BvTextStyle{18, 800} : BvTextStyle{13.5, 600});
    dx->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r->addWidget(dx);
    *etichettaValore = dx;
    return w;
}

QString RigheCard::dettaglioRiga(int i) const
{
    return i >= 0 && i < m_dettagli.size() ? m_dettagli[i]->text() : QString();
}

QWidget* RigheCard::chiudiRiga(int i) const
{
    return m_chiudi.value(i);
}

QString RigheCard::totale() const
{
    return m_totali->isHidden() ? QString() : m_totale->text();
}

QString RigheCard::imponibile() const
{
    return m_totali->isHidden() ? QString() : m_imponibile->text();
}

QString RigheCard::iva() const
{
    return m_totali->isHidden() ? QString() : m_iva->text();
}
