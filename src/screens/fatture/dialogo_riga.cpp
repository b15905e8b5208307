#include "screens/fatture/dialogo_riga.h"

#include "core/fatture/nature_iva.h"
#include "screens/fatture/editor_ui.h"
#include "screens/listino/listino_screen.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_label.h"
#include "widgets/bv_overlay.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_sheet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DialogoRiga::DialogoRiga(bool forfettario, QWidget* parent)
    : QWidget(parent), m_forfettario(forfettario), m_bozza(RigheEditor::bozzaNuova(forfettario))
{
    setObjectName(QStringLiteral("dialogoRiga"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 22);
    col->setSpacing(12);

    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvLabel(QStringLiteral("Nuova riga"), {19, 700}), 1, Qt::AlignVCenter);
    m_daListino = new BvChip("inventory_2", QStringLiteral("Da listino"));
    BvChip::Look look = m_daListino->look();
    look.fill = Qt::transparent;
    look.border = Qt::transparent;
    look.content = BvColors::pink;
    m_daListino->setLook(look);
    m_daListino->setObjectName(QStringLiteral("daListino"));
    m_daListino->setOnTap([this] { scegliDaListino(); });
    testa->addWidget(m_daListino, 0, Qt::AlignVCenter);
    col->addLayout(testa);

    BvCampo* descr = EditorUi::campo(QStringLiteral("Descrizione"), QStringLiteral("descrizioneRiga"));
    m_descrizione = descr->edit();
    col->addWidget(descr);

    BvCampo* q = EditorUi::campo(QStringLiteral("Quantità"), QStringLiteral("quantitaRiga"));
    m_quantita = q->edit();
    BvCampo* p = EditorUi::campo(QStringLiteral("Prezzo unit. €"), QStringLiteral("prezzoRiga"));
    m_prezzo = p->edit();
    BvCampo* a = EditorUi::campo(QStringLiteral("IVA %"), QStringLiteral("aliquotaRiga"));
    m_aliquota = a->edit();
    a->setFixedWidth(90);
    for (QLineEdit* e : {m_quantita, m_prezzo, m_aliquota})
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addLayout(EditorUi::affianca({q, p, a}, {1, 1, 0}));

    m_boxNatura = new QWidget;
    auto* nat = new QVBoxLayout(m_boxNatura);
    nat->setContentsMargins(0, 0, 0, 0);
    nat->setSpacing(6);
    auto* titoloNatura = new BvLabel(QStringLiteral("Natura dell'operazione (obbligatoria)"),
                                     {13, 500, BvColors::lavender});
    titoloNatura->setContentsMargins(2, 0, 2, 0);
    nat->addWidget(titoloNatura);
    QList<BvSceltaVoce> voci;
    for (const NaturaIva& n : natureIva())
        voci << BvSceltaVoce{n.codice, n.codice + QStringLiteral(" · ") + n.etichetta};
    m_natura = new BvScelta(QVariant(), voci, [this](const QVariant& v) {
        m_bozza.natura = v.toString();
        m_natura->setValue(v);
    });
    m_natura->setObjectName(QStringLiteral("naturaRiga"));
    m_natura->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_natura->combo()->setPlaceholderText(QStringLiteral("Scegli la natura"));
    nat->addWidget(m_natura);
    nat->addWidget(EditorUi::nota(QStringLiteral("Con aliquota 0 la fattura deve dire PERCHÉ non c'è IVA: senza natura "
                                                 "viene scartata.")));
    col->addWidget(m_boxNatura);

    m_errore = new BvLabel(QString(), {13, 500, BvColors::red, 1.35});
    m_errore->setObjectName(QStringLiteral("erroreRiga"));
    m_errore->setWordWrap(true);
    m_errore->hide();
    col->addWidget(m_errore);

    m_aggiungi = BvButtons::raised(QStringLiteral("Aggiungi"));
    m_aggiungi->setObjectName(QStringLiteral("confermaRiga"));
    m_aggiungi->setMinimumHeight(48);
    col->addSpacing(4);
    col->addWidget(m_aggiungi);

    m_quantita->setText(m_bozza.quantita);
    m_prezzo->setText(m_bozza.prezzo);
    m_aliquota->setText(m_bozza.aliquota);
    connect(m_descrizione, &QLineEdit::textChanged, this, [this](const QString& t) { m_bozza.descrizione = t; });
    connect(m_quantita, &QLineEdit::textChanged, this, [this](const QString& t) { m_bozza.quantita = t; });
    connect(m_prezzo, &QLineEdit::textChanged, this, [this](const QString& t) { m_bozza.prezzo = t; });
    connect(m_aliquota, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_bozza.aliquota = t;
        aggiornaNatura();
    });
    connect(m_aggiungi, &QPushButton::clicked, this, &DialogoRiga::conferma);
    aggiornaNatura();
}

void DialogoRiga::aggiornaNatura()
{
    const bool mostra = RigheEditor::mostraNatura(m_bozza.aliquota, m_forfettario);
    const bool cambia = mostra == m_boxNatura->isHidden();
    m_boxNatura->setVisible(mostra);
    m_natura->setValue(m_bozza.natura ? QVariant(*m_bozza.natura) : QVariant());
    if (!cambia)
        return;
    // The sheet takes its height when it opens; it is told to measure again
    // the way it hears of a new window size.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<BvOverlay*>(w) && w->parentWidget()) {
            QResizeEvent e(w->parentWidget()->size(), w->parentWidget()->size());
            QCoreApplication::sendEvent(w->parentWidget(), &e);
            break;
        }
    }
}

void DialogoRiga::conferma()
{
    // A price that does not read is said so, never added as 0.
    const std::optional<QString> errore = RigheEditor::errore(m_bozza);
    m_errore->setText(errore.value_or(QString()));
    m_errore->setVisible(errore.has_value());
    if (errore) {
        m_prezzo->setFocus();
        m_prezzo->selectAll();
        return;
    }
    Q_EMIT confermata();
}

QString DialogoRiga::errore() const
{
    return m_errore->isHidden() ? QString() : m_errore->text();
}

bool DialogoRiga::naturaVisibile() const
{
    return !m_boxNatura->isHidden();
}

RigaFattura DialogoRiga::riga() const
{
    return RigheEditor::riga(m_bozza, m_forfettario);
}

QCoro::Task<> DialogoRiga::scegliDaListino()
{
    QPointer<DialogoRiga> self(this);
    const std::optional<ProdottoListino> p = co_await ListinoScreen::scegliProdotto(this);
    if (!self || !p)
        co_return;
    m_descrizione->setText(p->descrizione);
    // A product priced 0 leaves the price to be typed.
    m_prezzo->setText(p->prezzoUnitario == 0 ? QString() : ProdottoListino::testoPrezzo(p->prezzoUnitario));
    m_bozza.prezzoListino = p->prezzoUnitario;
    m_aliquota->setText(ProdottoListino::testoAliquota(p->aliquota));
    m_bozza.codice = p->codice.isEmpty() ? std::nullopt : std::optional<QString>(p->codice);
}

QCoro::Task<std::optional<RigaFattura>> DialogoRiga::chiedi(QWidget* context, bool forfettario)
{
    QPointer<QWidget> ctx(context);
    auto* dialogo = new DialogoRiga(forfettario);
    auto* sheet = new BvSheet(context, dialogo);
    sheet->setMaxHeightFraction(0.92);
    QPointer<DialogoRiga> d(dialogo);
    connect(dialogo, &DialogoRiga::confermata, sheet, [sheet] { sheet->done(1); });
    // Enter in any field adds the row.
    sheet->setDefaultButton(dialogo->aggiungi());
    sheet->open();
    dialogo->descrizione()->setFocus();
    const int esito = co_await sheet->exec();
    if (!ctx || esito != 1 || !d)
        co_return std::nullopt;
    co_return d->riga();
}
