/*
 * Builds the cash forecast: the constructor turns the open items and the starting balance into a
 * list of months, and the bar and line charts both draw from that one list. The ring and its
 * legend use the totals of open credits and debts directly, so the overdue mode does not affect
 * them. A pressed chip or a confirmed balance does not recompute anything here: it goes out
 * through the callbacks in Azioni, and SituazioneScreen answers by building a new widget with the
 * new values.
 */
#include "screens/situazione/situazione_previsioni.h"

#include "core/bv_importo.h"
#include "core/euro_format.h"
#include "screens/situazione/grafici_situazione.h"
#include "screens/situazione/situazione_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/flusso_layout.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The months are computed in the initialiser list because the charts made in the body take m_mesi
// as an argument. The cast to ModoScadute is unchecked, so modo should be one of the values 0, 1
// and 2 used by the chips.
SituazionePrevisioni::SituazionePrevisioni(const SituazioneData& d, int modo, double saldoIniziale, const QDate& oggi,
                                           Azioni azioni, QWidget* parent)
    : QWidget(parent)
    , m_mesi(PrevisioneCassa::costruisci(d.daIncassare, d.daPagare, ModoScadute(modo), saldoIniziale, oggi))
{
    setObjectName(QStringLiteral("previsioni"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto* chips = new QWidget;
    auto* flusso = new FlussoLayout(chips, 8);
    // Chips go in by rising value, since _modeChip appends to m_chip and chipModo uses the mode as
    // the index: chipModo(2) is the third chip added.
    flusso->addWidget(_modeChip(QStringLiteral("Includi scadute nel mese corrente"), 0, modo, azioni));
    flusso->addWidget(_modeChip(QStringLiteral("Distribuiscile su 6 mesi"), 1, modo, azioni));
    flusso->addWidget(_modeChip(QStringLiteral("Escludile"), 2, modo, azioni));
    col->addWidget(chips);

    auto* riga = new QHBoxLayout;
    riga->setSpacing(16);
    auto* barre = new QWidget;
    auto* colBarre = new QVBoxLayout(barre);
    colBarre->setContentsMargins(0, 0, 0, 0);
    colBarre->setSpacing(12);
    colBarre->addWidget(SituazioneUi::titolo(QStringLiteral("Entrate e uscite previste")));
    colBarre->addWidget(_legend());
    m_barre = new BarsPainter(m_mesi, PrevisioneCassa::massimo(m_mesi), 240);
    colBarre->addWidget(m_barre);
    // Stretch 3 here against 2 for the ring gives the bars about three fifths of the row.
    riga->addWidget(new GlassCard(barre, QMargins(20, 18, 20, 18)), 3);

    auto* anello = new QWidget;
    auto* colAnello = new QVBoxLayout(anello);
    colAnello->setContentsMargins(0, 0, 0, 0);
    colAnello->setSpacing(8);
    colAnello->addWidget(SituazioneUi::titolo(QStringLiteral("Crediti vs debiti")));
    m_anello = new DonutPainter(d.creditiAperti, d.debitiAperti, 200);
    colAnello->addWidget(m_anello);
    colAnello->addWidget(SituazioneUi::legendRow(BvColors::green, QStringLiteral("Crediti"), euro(d.creditiAperti)));
    colAnello->addWidget(SituazioneUi::legendRow(BvColors::red, QStringLiteral("Debiti"), euro(d.debitiAperti)));
    riga->addWidget(new GlassCard(anello, QMargins(20, 18, 20, 18)), 2);
    col->addLayout(riga);

    auto* cassa = new QWidget;
    auto* colCassa = new QVBoxLayout(cassa);
    colCassa->setContentsMargins(0, 0, 0, 0);
    colCassa->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->addWidget(SituazioneUi::titolo(QStringLiteral("Previsione finanziaria della cassa")), 1);
    auto* campo = new BvCampo(QStringLiteral("Saldo iniziale cassa (€)"));
    campo->setFixedWidth(190);
    m_saldo = campo->edit();
    m_saldo->setObjectName(QStringLiteral("saldoIniziale"));
    m_saldo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The pattern limits which characters can be typed, not their order, and it accepts an empty
    // field, so Enter also works on empty text and the balance can be cleared.
    m_saldo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,\\-]*")), m_saldo));
    m_saldo->setText(testoSaldo(saldoIniziale));
    // The callback is copied into the lambda because azioni is a constructor parameter, gone by
    // the time Enter is pressed.
    connect(m_saldo, &QLineEdit::returnPressed, this, [this, salva = azioni.salvaSaldo] {
        if (salva)
            salva(m_saldo->text());
    });
    testa->addWidget(campo, 0, Qt::AlignTop);
    colCassa->addLayout(testa);
    auto* didascalia = new BvLabel(QStringLiteral(
                                       "Saldo cumulato: parte dal saldo iniziale e somma entrate − uscite previste."),
                                   {12, 500, BvColors::textMut()});
    didascalia->setWordWrap(true);
    colCassa->addWidget(didascalia);
    m_linea = new LinePainter(m_mesi, 220);
    colCassa->addWidget(m_linea);
    col->addWidget(new GlassCard(cassa, QMargins(20, 18, 20, 18)));
}

QWidget* SituazionePrevisioni::_modeChip(const QString& etichetta, int valore, int attivo, const Azioni& azioni)
{
    // A chip starts on when its value equals the active mode, so at most one of the three does.
    // The callback may be unset, hence the test before the call.
    auto* chip = new BvInterruttore(etichetta, valore == attivo, [cambia = azioni.modo, valore] {
        if (cambia)
            cambia(valore);
    });
    chip->setObjectName(QStringLiteral("modoScadute%1").arg(valore));
    m_chip.append(chip);
    return chip;
}

QWidget* SituazionePrevisioni::_legend() const
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(SituazioneUi::legendDot(BvColors::green, QStringLiteral("Crediti (entrate)")));
    row->addWidget(SituazioneUi::legendDot(BvColors::red, QStringLiteral("Debiti (uscite)")));
    row->addStretch(1);
    return w;
}

QString SituazionePrevisioni::testoSaldo(double saldo)
{
    // Zero gives an empty field instead of a written 0, and leggiSaldo reads the empty text back
    // as 0, so the two agree.
    return saldo == 0 ? QString() : bvImportoCampo(saldo);
}

double SituazionePrevisioni::leggiSaldo(const QString& testo)
{
    // Thousands marks and the decimal mark read as typed, "1500.50" as 1500.5.
    return bvImporto(testo);
}
