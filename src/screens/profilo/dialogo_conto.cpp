#include "screens/profilo/dialogo_conto.h"

#include "core/rules/iban_check.h"
#include "screens/profilo/profilo_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogoConto::DialogoConto(QWidget* context, const std::optional<ContoPagamento>& conto,
                           const QString& intestatarioPredefinito)
    : BvDialog(context, conto ? QStringLiteral("Modifica conto") : QStringLiteral("Nuovo conto"))
{
    m_tipo = conto ? conto->tipo : TipoConto::iban;
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Tipo")));
    QList<BvSceltaVoce> voci;
    for (TipoConto t : TipoContoX::tutti())
        voci << BvSceltaVoce{TipoContoX::name(t), TipoContoX::label(t)};
    m_sceltaTipo = new BvScelta(TipoContoX::name(m_tipo), voci, [this](const QVariant& v) {
        m_tipo = TipoContoX::fromKey(v.toString());
        aggiorna();
    });
    col->addWidget(m_sceltaTipo);
    m_nome = new BvCampo(QStringLiteral("Nome (es. Conto principale)"));
    m_nome->edit()->setText(conto ? conto->etichetta : QString());
    col->addWidget(m_nome);
    m_intestatario = new BvCampo(QStringLiteral("Intestatario"));
    m_intestatario->edit()->setText(conto ? conto->intestatario : intestatarioPredefinito.trimmed());
    col->addWidget(m_intestatario);
    m_iban = new BvCampo(QStringLiteral("IBAN"));
    m_iban->edit()->setText(conto ? conto->iban : QString());
    m_iban->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    // Room for the longest IBAN (34 characters) without scrolling inside the field.
    m_iban->edit()->setMinimumWidth(
        m_iban->edit()->fontMetrics().horizontalAdvance(QStringLiteral("MT84MALT011000012345MTLCAST001SXX")) + 32);
    connect(m_iban->edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        m_erroreIban = IbanCheck::errore(t);
        aggiorna();
    });
    // The note belongs to the field, as its helper line: right under it, with a globe, never a lone label
    // that reads like an option without its box.
    auto* bloccoIban = new QWidget;
    auto* icol = new QVBoxLayout(bloccoIban);
    icol->setContentsMargins(0, 0, 0, 0);
    icol->setSpacing(4);
    icol->addWidget(m_iban);
    auto* aiuto = new QWidget;
    aiuto->setObjectName(QStringLiteral("aiutoIban"));
    auto* arow = new QHBoxLayout(aiuto);
    arow->setContentsMargins(2, 0, 0, 0);
    arow->setSpacing(6);
    arow->addWidget(new BvIconView("public", 14, BvColors::textMut()), 0, Qt::AlignVCenter);
    m_notaIban = new BvLabel(QStringLiteral("Anche estero"), {12, 500, BvColors::textMut()});
    arow->addWidget(m_notaIban, 1);
    icol->addWidget(aiuto);
    m_iban->edit()->setAccessibleDescription(m_notaIban->text());
    m_errore = ProfiloUi::nota(QString(), BvColors::red);
    m_errore->setObjectName(QStringLiteral("erroreIban"));
    icol->addWidget(m_errore);
    col->addWidget(bloccoIban);
    m_carta = new QWidget;
    auto* ccol = new QVBoxLayout(m_carta);
    ccol->setContentsMargins(0, 0, 0, 0);
    ccol->setSpacing(8);
    m_ultime4 = new BvCampo(QStringLiteral("Ultime 4 cifre"));
    m_ultime4->edit()->setMaxLength(4);
    m_ultime4->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_ultime4->edit()->setText(conto ? conto->ultime4 : QString());
    ccol->addWidget(m_ultime4);
    ccol->addWidget(ProfiloUi::nota(QStringLiteral("Il numero completo della carta non serve e non viene salvato: per "
                                                   "ricevere un bonifico basta l'IBAN.")));
    col->addWidget(m_carta);
    setContent(body);

    if (conto) {
        m_elimina = addAction(QStringLiteral("Elimina"), kElimina);
        m_elimina->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::red.name()));
    }
    addAction(QStringLiteral("Annulla"), kDismissed);
    m_salva = addAction(QStringLiteral("Salva"), kSalva);
    aggiorna();
}

void DialogoConto::aggiorna()
{
    const bool carta = TipoContoX::isCarta(m_tipo);
    m_sceltaTipo->setValue(TipoContoX::name(m_tipo));
    m_iban->findChild<BvLabel*>()->setText(carta ? QStringLiteral("IBAN (se la carta ne ha uno)")
                                                 : QStringLiteral("IBAN"));
    m_carta->setVisible(carta);
    m_errore->setVisible(m_erroreIban.has_value());
    m_errore->setText(m_erroreIban.value_or(QString()));
    m_salva->setEnabled(!m_erroreIban);
    // A message or the card block changes the content's height: the card follows instead of squeezing the fields.
    if (QLayout* l = panel()->layout())
        l->activate();
    layoutPanel();
}

QString DialogoConto::nome() const
{
    return m_nome->text();
}

QString DialogoConto::intestatario() const
{
    return m_intestatario->text();
}

QString DialogoConto::iban() const
{
    return m_iban->text();
}

QString DialogoConto::ultime4() const
{
    return m_ultime4->text();
}
