#include "screens/fatture/pagamento_card.h"

#include "core/fatture/termini_pagamento.h"
#include "screens/fatture/editor_ui.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_scelta.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QList<BvSceltaVoce> vociDi(const QList<VocePagamento>& voci)
{
    QList<BvSceltaVoce> out;
    for (const VocePagamento& v : voci)
        out << BvSceltaVoce{v.chiave, v.etichetta};
    return out;
}

BvScelta* tendina(const QString& valore, const QList<VocePagamento>& voci, std::function<void(const QString&)> cb,
                  const QString& nome)
{
    auto* s = new BvScelta(valore, vociDi(voci), [cb](const QVariant& v) {
        if (cb)
            cb(v.toString());
    });
    s->setObjectName(nome);
    s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return s;
}

// The caption of a drop-down, as the kit's fields write theirs.
BvLabel* didascalia(const QString& t)
{
    auto* l = new BvLabel(t, {13, 500, BvColors::lavender});
    l->setContentsMargins(2, 0, 2, 0);
    return l;
}

void metti(QLineEdit* e, const QString& t)
{
    if (e->text() != t)
        e->setText(t);
}

} // namespace

PagamentoCard::PagamentoCard(Azioni azioni, QWidget* parent) : QWidget(parent), m_azioni(std::move(azioni))
{
    setObjectName(QStringLiteral("pagamentoCard"));
    GlassCard* c = EditorUi::card(QStringLiteral("Pagamento e note"));
    QVBoxLayout* col = EditorUi::corpo(c);

    col->addWidget(didascalia(QStringLiteral("Metodo di pagamento")));
    m_metodo = tendina(QStringLiteral("MP05"), TerminiPagamento::metodi(), m_azioni.onMetodo,
                       QStringLiteral("metodoPagamento"));
    col->addWidget(m_metodo);
    m_notaStornato = EditorUi::nota(
        QStringLiteral("Stornato: nessun pagamento monetario (il documento non riporta IBAN/scadenze)."));
    col->addWidget(m_notaStornato);

    m_boxConto = new QWidget;
    m_colConto = new QVBoxLayout(m_boxConto);
    m_colConto->setContentsMargins(0, 0, 0, 0);
    m_colConto->setSpacing(6);
    m_colConto->addWidget(didascalia(QStringLiteral("Dove ti pagano")));
    m_boxConto->hide();
    col->addWidget(m_boxConto);

    BvCampo* benef = EditorUi::campo(QStringLiteral("Beneficiario (chi riceve il pagamento)"),
                                     QStringLiteral("beneficiario"));
    m_beneficiario = benef->edit();
    col->addWidget(benef);
    BvCampo* iban = EditorUi::campo(QStringLiteral("IBAN (per bonifico)"), QStringLiteral("iban"));
    m_iban = iban->edit();
    col->addWidget(iban);
    m_ibanErrore = EditorUi::nota(QString(), BvColors::red);
    m_ibanErrore->setObjectName(QStringLiteral("erroreIban"));
    m_ibanErrore->hide();
    col->addWidget(m_ibanErrore);

    col->addWidget(didascalia(QStringLiteral("Termini di pagamento")));
    m_termine = tendina(QStringLiteral("immediata"), TerminiPagamento::termini(), m_azioni.onTermine,
                        QStringLiteral("terminePagamento"));
    col->addWidget(m_termine);

    m_boxRate = new QWidget;
    m_boxRate->setObjectName(QStringLiteral("boxRate"));
    auto* rate = new QVBoxLayout(m_boxRate);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->setSpacing(8);
    BvCampo* n = EditorUi::campo(QStringLiteral("N. rate"), QStringLiteral("numeroRate"));
    m_numeroRate = n->edit();
    BvCampo* ogni = EditorUi::campo(QStringLiteral("Ogni (giorni)"), QStringLiteral("ogniGiorni"));
    m_ogniGiorni = ogni->edit();
    for (QLineEdit* e : {m_numeroRate, m_ogniGiorni})
        e->setInputMethodHints(Qt::ImhDigitsOnly);
    rate->addLayout(EditorUi::affianca({n, ogni}));
    auto* riga = new QHBoxLayout;
    m_fineMese = new QCheckBox(QStringLiteral("Fine mese"));
    m_fineMese->setObjectName(QStringLiteral("fineMese"));
    m_fineMese->setChecked(true);
    riga->addWidget(m_fineMese);
    m_riepilogo = new BvLabel(QString(), {12, 500, BvColors::textMut()});
    m_riepilogo->setObjectName(QStringLiteral("riepilogoRate"));
    m_riepilogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    riga->addWidget(m_riepilogo, 1);
    rate->addLayout(riga);
    col->addWidget(m_boxRate);
    m_scadenza = EditorUi::nota(QString());
    m_scadenza->setObjectName(QStringLiteral("lineaScadenza"));
    col->addWidget(m_scadenza);

    m_giaPagata = new RigaInterruttore(QStringLiteral("Già pagata / incassata"), QString(), false, [this] {
        if (m_azioni.onGiaPagata)
            m_azioni.onGiaPagata(!m_giaPagataOn);
    });
    m_giaPagata->setObjectName(QStringLiteral("giaPagata"));
    col->addWidget(m_giaPagata);

    col->addWidget(didascalia(QStringLiteral("Note / causale")));
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setTabChangesFocus(true);
    const int riga1 = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(riga1 + 18);
    m_note->setMaximumHeight(2 * riga1 + 18);
    col->addWidget(m_note);

    connect(m_beneficiario, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_azioni.onBeneficiario)
            m_azioni.onBeneficiario(t);
    });
    connect(m_iban, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Typed in capitals, as the bank prints it.
        const QString su = t.toUpper();
        if (su != t) {
            const int pos = m_iban->cursorPosition();
            m_iban->setText(su);
            m_iban->setCursorPosition(pos);
        }
        if (m_azioni.onIban)
            m_azioni.onIban(su);
    });
    connect(m_numeroRate, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_azioni.onNumeroRate)
            m_azioni.onNumeroRate(t);
    });
    connect(m_ogniGiorni, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_azioni.onOgniGiorni)
            m_azioni.onOgniGiorni(t);
    });
    connect(m_fineMese, &QCheckBox::clicked, this, [this](bool on) {
        if (m_azioni.onFineMese)
            m_azioni.onFineMese(on);
    });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (m_azioni.onNote && !m_note->signalsBlocked())
            m_azioni.onNote(m_note->toPlainText());
    });

    auto* fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(c);
    mostra(VistaPagamento{});
}

void PagamentoCard::aggiornaConti(const VistaPagamento& v)
{
    const bool visibile = v.conti.size() >= 2;
    m_boxConto->setVisible(visibile);
    if (!visibile)
        return;
    if (!m_conto || m_contiMostrati != v.conti) {
        delete m_conto;
        QList<BvSceltaVoce> voci;
        for (const ContoPagamento& c : v.conti) {
            const QString nome = c.etichetta.isEmpty() ? TipoContoX::label(c.tipo) : c.etichetta;
            voci << BvSceltaVoce{c.id, nome + QStringLiteral(" · ") + c.descrizione()};
        }
        m_conto = new BvScelta(v.contoScelto, voci, [this](const QVariant& id) {
            if (m_azioni.onConto)
                m_azioni.onConto(id.toString());
        });
        m_conto->setObjectName(QStringLiteral("contoPagamento"));
        m_conto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_colConto->addWidget(m_conto);
        m_contiMostrati = v.conti;
    }
    m_conto->setValue(v.contoScelto);
}

void PagamentoCard::mostra(const VistaPagamento& v)
{
    const bool stornato = v.metodo == QLatin1String("stornato");
    m_metodo->setValue(v.metodo);
    m_notaStornato->setVisible(stornato);
    aggiornaConti(v);
    metti(m_beneficiario, v.beneficiario);
    metti(m_iban, v.iban);
    m_ibanErrore->setText(v.ibanErrore);
    m_ibanErrore->setVisible(!v.ibanErrore.isEmpty());
    m_termine->setValue(v.termine);
    const bool rate = v.termine == QLatin1String("rate");
    m_boxRate->setVisible(rate);
    metti(m_numeroRate, v.numeroRate);
    metti(m_ogniGiorni, v.ogniGiorni);
    m_fineMese->setChecked(v.fineMese);
    m_riepilogo->setText(v.riepilogoRate);
    m_scadenza->setText(v.lineaScadenza);
    m_scadenza->setVisible(!rate);
    m_giaPagataOn = v.giaPagata;
    m_giaPagata->setOn(v.giaPagata);
    m_giaPagata->setSubtitle(v.sottotitoloPagata);
    m_giaPagata->setVisible(!stornato);
    if (m_note->toPlainText() != v.note) {
        m_note->blockSignals(true);
        m_note->setPlainText(v.note);
        m_note->blockSignals(false);
    }
}

QString PagamentoCard::riepilogoRate() const
{
    return m_boxRate->isHidden() ? QString() : m_riepilogo->text();
}

QString PagamentoCard::lineaScadenza() const
{
    return m_scadenza->isHidden() ? QString() : m_scadenza->text();
}

QString PagamentoCard::erroreIban() const
{
    return m_ibanErrore->isHidden() ? QString() : m_ibanErrore->text();
}

bool PagamentoCard::notaStornatoVisibile() const
{
    return !m_notaStornato->isHidden();
}
