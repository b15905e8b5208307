#include "screens/fatture/dialogo_acconto.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/money.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta_data.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QString titoloDialogAcconto(bool emessa)
{
    return emessa ? QStringLiteral("Acconto incassato") : QStringLiteral("Acconto pagato");
}

} // namespace

DialogoAcconto::DialogoAcconto(QWidget* context, double residuo, bool emessa)
    : BvDialog(context, titoloDialogAcconto(emessa)), m_residuo(residuo), m_data(Platform::clock().now())
{
    setObjectName(QStringLiteral("dialogAcconto"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* residuoAttuale = new BvLabel(QStringLiteral("Residuo attuale: ") + euro2(residuo),
                                       {13, 500, BvColors::textMut()});
    residuoAttuale->setObjectName(QStringLiteral("residuoAttuale"));
    col->addWidget(residuoAttuale);

    m_importo = new BvCampo(QStringLiteral("Importo"), QStringLiteral("100,00"));
    m_importo->edit()->setObjectName(QStringLiteral("importoAcconto"));
    m_importo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The "€ " prefix sits inside the field, before what is typed.
    auto* prefisso = new BvLabel(QStringLiteral("€ "), {15, 500, BvColors::textDim()}, m_importo->edit());
    prefisso->adjustSize();
    prefisso->move(10, (m_importo->edit()->sizeHint().height() - prefisso->height()) / 2);
    m_importo->edit()->setTextMargins(prefisso->width() + 4, 0, 0, 0);
    col->addWidget(m_importo);

    auto* etichettaData = new BvLabel(QStringLiteral("Data"), {12, 600, BvColors::textDim()});
    col->addWidget(etichettaData);
    m_pulsanteData = BvButtons::outlined(QString());
    m_pulsanteData->setObjectName(QStringLiteral("dataAcconto"));
    m_pulsanteData->setIcon(BvIcon("calendar_today").toQIcon(18, BvColors::pink));
    connect(m_pulsanteData, &QPushButton::clicked, this, [this] { scegliData(); });
    col->addWidget(m_pulsanteData, 0, Qt::AlignLeft);

    m_nota = new BvCampo(QStringLiteral("Nota (facoltativa)"), QStringLiteral("Es. bonifico, contanti…"));
    m_nota->edit()->setObjectName(QStringLiteral("notaAcconto"));
    col->addWidget(m_nota);

    m_testoErrore = new BvLabel(QString(), {13, 500, BvColors::red, 1.35});
    m_testoErrore->setObjectName(QStringLiteral("erroreAcconto"));
    m_testoErrore->setWordWrap(true);
    col->addWidget(m_testoErrore);
    setContent(body);

    m_annulla = addAction(QStringLiteral("Annulla"), kDismissed);
    // "Registra" checks before it ends the dialog.
    m_registra = addAction(QStringLiteral("Registra"), 1);
    QObject::disconnect(m_registra, nullptr, this, nullptr);
    connect(m_registra, &QPushButton::clicked, this, [this] { conferma(); });
    aggiorna();
}

QCoro::Task<std::optional<Acconto>> DialogoAcconto::chiedi(QWidget* context, double residuo, bool emessa)
{
    auto* d = new DialogoAcconto(context, residuo, emessa);
    auto risposta = std::make_shared<std::optional<Acconto>>();
    connect(d, &BvOverlay::finished, d, [d, risposta](int) { *risposta = d->risultato(); });
    d->open();
    d->m_importo->edit()->setFocus();
    co_await d->exec();
    co_return std::optional<Acconto>(*risposta);
}

void DialogoAcconto::aggiorna()
{
    m_pulsanteData->setText(m_data.toString(QStringLiteral("dd/MM/yyyy")));
    m_testoErrore->setVisible(m_errore.has_value());
    m_testoErrore->setText(m_errore.value_or(QString()));
}

void DialogoAcconto::conferma()
{
    if (isFinished())
        return;
    // Italian reading: "1.234,56" and "1.000" are thousands, "1.5" and "1,5" one and a half.
    const std::optional<double> importo = ItalianFormat::leggiImporto(m_importo->text());
    if (!importo || !(*importo > 0)) {
        m_errore = QStringLiteral("Inserisci un importo valido.");
        aggiorna();
        return;
    }
    if (*importo > m_residuo + Money::kZeroTolerance) {
        m_errore = QStringLiteral("L'importo supera il residuo di ") + QString::number(m_residuo, 'f', 2) +
                   QStringLiteral(" €.");
        aggiorna();
        return;
    }
    const QString nota = m_nota->text();
    m_risultato = Acconto{m_data, Money::roundCents(*importo), nota.isEmpty() ? std::nullopt : std::optional(nota)};
    done(1);
}

QCoro::Task<> DialogoAcconto::scegliData()
{
    QPointer<DialogoAcconto> self(this);
    const QDate ultimo = Platform::clock().now().addDays(365).date();
    const std::optional<QDate> scelta = co_await BvSceltaData::chiedi(this, QStringLiteral("Data"), QString(),
                                                                      QDate(2015, 1, 1), ultimo, m_data.date());
    if (!self || !scelta)
        co_return;
    m_data = scelta->startOfDay();
    aggiorna();
}
