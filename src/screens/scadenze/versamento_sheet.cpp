#include "screens/scadenze/versamento_sheet.h"

#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "services/scadenze/salvadanaio_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

VersamentoSheet::VersamentoSheet(QWidget* parent) : QWidget(parent), m_scelta(Platform::clock().now())
{
    setObjectName(QStringLiteral("versamentoSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 12, 24, 24);
    col->setSpacing(12);
    auto* maniglia = new QWidget;
    maniglia->setFixedSize(40, 4);
    maniglia->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(bvAlpha(BvColors::white, 0.3).name(QColor::HexArgb)));
    col->addWidget(maniglia, 0, Qt::AlignHCenter);
    col->addWidget(new BvLabel(QStringLiteral("Registra un versamento"), {18, 800}));
    col->addWidget(
        new BvLabel(QStringLiteral("Quanto hai messo da parte per le tasse."), {13.5, 400, BvColors::textDim()}));
    m_importo = new BvCampo(QStringLiteral("Importo (€)"), QStringLiteral("es. 500"));
    m_importo->setObjectName(QStringLiteral("importoVersamento"));
    m_importo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(m_importo);
    col->addWidget(new BvLabel(QStringLiteral("Data"), {12.5, 600, BvColors::textDim()}));
    m_data = BvButtons::outlined(QString());
    m_data->setObjectName(QStringLiteral("dataVersamento"));
    m_data->setIcon(BvIcon("calendar_today").toQIcon(18, BvColors::pink));
    connect(m_data, &QPushButton::clicked, this, [this] { scegliData(); });
    col->addWidget(m_data);
    setData(m_scelta);
    col->addWidget(new BvLabel(QStringLiteral("Per cosa lo metti da parte?"), {13.5, 700}));
    auto* scelte = new QHBoxLayout;
    auto* gruppo = new QButtonGroup(this);
    for (DestinazioneVersamento d :
         {DestinazioneVersamento::imposte, DestinazioneVersamento::contributi, DestinazioneVersamento::generico}) {
        auto* b = BvButtons::outlined(DestinazioneVersamentoX::etichetta(d));
        b->setObjectName(QStringLiteral("destinazione_%1").arg(int(d)));
        b->setCheckable(true);
        b->setChecked(d == m_destinazione);
        connect(b, &QPushButton::toggled, this, [this, d](bool on) {
            if (on)
                m_destinazione = d;
        });
        gruppo->addButton(b);
        scelte->addWidget(b);
    }
    col->addLayout(scelte);
    m_nota = new BvCampo(QStringLiteral("Nota (facoltativa)"), QStringLiteral("es. bonifico su conto myPOS"));
    m_nota->setObjectName(QStringLiteral("notaVersamento"));
    col->addWidget(m_nota);
    m_aggiungi = BvButtons::filled(QStringLiteral("Aggiungi"));
    m_aggiungi->setObjectName(QStringLiteral("aggiungiVersamento"));
    connect(m_aggiungi, &QPushButton::clicked, this, [this] { salva(); });
    col->addWidget(m_aggiungi);
    m_attesa = new BvSpinner(22, 2.5);
    m_attesa->hide();
    col->addWidget(m_attesa, 0, Qt::AlignHCenter);
}

void VersamentoSheet::apri(QWidget* contesto)
{
    auto* contenuto = new VersamentoSheet;
    auto* sheet = new BvSheet(contesto, contenuto);
    sheet->setMaxHeightFraction(1.0);
    connect(contenuto, &VersamentoSheet::salvato, sheet, [sheet] { sheet->done(1); });
    sheet->open();
    contenuto->importo()->edit()->setFocus();
}

void VersamentoSheet::setData(const QDateTime& d)
{
    m_scelta = d;
    m_data->setText(d.date().toString(QStringLiteral("dd/MM/yyyy")));
}

void VersamentoSheet::scegliData()
{
    [](QPointer<VersamentoSheet> self) -> QCoro::Task<> {
        const int y = Platform::clock().now().date().year();
        const std::optional<QDate> g = co_await BvSceltaData::chiedi(self, QStringLiteral("Data del versamento"),
                                                                     QStringLiteral("Data"), QDate(y, 1, 1),
                                                                     QDate(y, 12, 31), self->m_scelta.date());
        if (g && self)
            self->setData(QDateTime(*g, self->m_scelta.time()));
    }(this);
}

void VersamentoSheet::salva()
{
    if (m_salvando)
        return;
    const std::optional<double> importo = F24Dialoghi::leggiImportoSemplice(m_importo->text());
    if (!importo || !(*importo > 0)) {
        BvSnack::show(this, QStringLiteral("Inserisci un importo valido"));
        return;
    }
    const int y = Platform::clock().now().date().year();
    if (m_scelta.date().year() != y) {
        BvSnack::show(this, QStringLiteral("Il fondo tasse mostra un anno per volta: qui puoi registrare solo "
                                           "versamenti del ") +
                                QString::number(y) + u'.');
        return;
    }
    Versamento v;
    v.importo = *importo;
    v.data = m_scelta;
    const QString nota = m_nota->text().trimmed();
    if (!nota.isEmpty())
        v.nota = nota;
    v.destinazione = m_destinazione;
    m_salvando = true;
    m_aggiungi->setEnabled(false);
    m_aggiungi->hide();
    m_attesa->show();
    [](QPointer<VersamentoSheet> self, Versamento v) -> QCoro::Task<> {
        try {
            co_await SalvadanaioService::instance().add(v);
        } catch (...) {
            if (!self)
                co_return;
            self->m_salvando = false;
            self->m_attesa->hide();
            self->m_aggiungi->show();
            self->m_aggiungi->setEnabled(true);
            BvSnack::show(self, QStringLiteral("Impossibile salvare, riprova. (") +
                                    errorText(std::current_exception()) + u')');
            co_return;
        }
        if (self)
            Q_EMIT self->salvato();
    }(this, v);
}
