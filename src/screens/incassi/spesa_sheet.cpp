#include "screens/incassi/spesa_sheet.h"

#include "core/errors.h"
#include "core/importo_digitato.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/fattura_import_service.h"
#include "services/incassi/incassi_import.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"
#include "widgets/bv_voce.h"
#include "widgets/import_progress.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool mostrata(const QPointer<QWidget>& p)
{
    return p && p->isVisible();
}

QDate oggi()
{
    return Platform::clock().now().toLocalTime().date();
}

// Camera or gallery, or nothing when the sheet is closed.
QCoro::Task<std::optional<SorgenteImmagine>> chiediSorgente(QWidget* pagina)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 16, 16, 16);
    BvSheet* sheet = nullptr;
    auto* foto = new BvVoce("photo_camera", QStringLiteral("Scatta una foto"), QString(), [&sheet] { sheet->done(1); });
    foto->setObjectName(QStringLiteral("sorgenteFotocamera"));
    auto* galleria = new BvVoce("photo_library", QStringLiteral("Scegli dalla galleria"), QString(),
                                [&sheet] { sheet->done(2); });
    galleria->setObjectName(QStringLiteral("sorgenteGalleria"));
    col->addWidget(foto);
    col->addWidget(galleria);
    sheet = new BvSheet(pagina, w);
    sheet->open();
    const int r = co_await sheet->exec();
    if (r == 1)
        co_return SorgenteImmagine::fotocamera;
    if (r == 2)
        co_return SorgenteImmagine::galleria;
    co_return std::nullopt;
}

} // namespace

namespace ImportIncassi {

QWidget* sezione(QWidget* pagina, std::function<void()> sorgente)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* testo = new BvLabel(QStringLiteral("Carica una fattura (XML, PDF o una foto): leggo importo e data e la "
                                             "aggiungo agli incassi."),
                              {13, 500, BvColors::textDim(), 1.4});
    testo->setWordWrap(true);
    col->addWidget(testo);
    auto* riga = new QHBoxLayout;
    auto* importa = BvButtons::filled(QStringLiteral("Importa fattura"));
    importa->setObjectName(QStringLiteral("importaFattura"));
    importa->setIcon(BvIcon("upload_file").toQIcon(18, BvColors::white));
    QPointer<QWidget> p(pagina);
    QObject::connect(importa, &QPushButton::clicked, pagina, [p] { importaFattura(p); });
    riga->addWidget(importa, 1);
    if (sorgente) {
        auto* s = new BvBottoneTenue("tune", QStringLiteral("Sorgente"), sorgente);
        s->setObjectName(QStringLiteral("sorgenteFatture"));
        riga->addWidget(s);
    }
    col->addLayout(riga);
    auto* spesa = new BvBottoneTenue("photo_camera", QStringLiteral("Spesa da foto (scontrino)"),
                                     [p] { spesaFoto(p); });
    spesa->setObjectName(QStringLiteral("spesaFoto"));
    col->addWidget(spesa);
    auto* sez = new BvSezione(QStringLiteral("Importa le fatture"), nullptr, w);
    sez->setObjectName(QStringLiteral("sezioneImport"));
    return sez;
}

QCoro::Task<> importaFattura(QPointer<QWidget> pagina)
{
    const bool consenso = co_await DialogoConsensoAi::assicura(pagina);
    if (!consenso || !mostrata(pagina))
        co_return;
    try {
        const std::optional<PickedDoc> file = co_await FatturaImportService::instance().pick();
        if (!file || !mostrata(pagina))
            co_return;
        const PickedDoc doc = *file;
        const QStringList passi = {QStringLiteral("Apro il file…"), QStringLiteral("Leggo la fattura con l'AI…"),
                                   QStringLiteral("Registro l'incasso…")};
        const QString titolo = QStringLiteral("Importo fattura");
        const std::function<QCoro::Task<QString>()> leggi = [doc]() -> QCoro::Task<QString> {
            co_return co_await IncassiImport::importaFattura(doc);
        };
        const ImportOutcome<QString> esito = co_await ImportProgress::run<QString>(pagina, titolo, passi, leggi);
        if (!mostrata(pagina))
            co_return;
        if (esito.failed()) {
            qWarning().noquote() << "[incassi] import fattura non riuscito:" << esito.errorText();
            BvSnack::show(pagina, QStringLiteral("Import non riuscito: ") + esito.errorText());
            co_return;
        }
        BvSnack::show(pagina, *esito.value);
    } catch (const std::exception& e) {
        if (mostrata(pagina))
            BvSnack::show(pagina, QStringLiteral("Import non riuscito: ") + errorText(e));
    }
}

QCoro::Task<> spesaFoto(QPointer<QWidget> pagina)
{
    const bool consenso = co_await DialogoConsensoAi::assicura(pagina);
    if (!consenso || !mostrata(pagina))
        co_return;
    const std::optional<SorgenteImmagine> sorgente = co_await chiediSorgente(pagina);
    if (!sorgente || !mostrata(pagina))
        co_return;
    try {
        const std::optional<PickedDoc> foto = co_await SpesaImportService::instance().pick(*sorgente);
        if (!foto || !mostrata(pagina))
            co_return;
        const PickedDoc doc = *foto;
        const QStringList passi = {QStringLiteral("Apro la foto…"), QStringLiteral("Leggo l'importo con l'AI…")};
        const QString titolo = QStringLiteral("Leggo lo scontrino");
        const std::function<QCoro::Task<SpesaResult>()> leggi = [doc]() -> QCoro::Task<SpesaResult> {
            const SpesaResult r = co_await SpesaImportService::instance().analyze(doc);
            if (!r.importo || !(*r.importo > 0))
                throw BrivanaError(QStringLiteral("Importo non rilevato"));
            co_return r;
        };
        const ImportOutcome<SpesaResult> esito = co_await ImportProgress::run<SpesaResult>(pagina, titolo, passi,
                                                                                           leggi);
        if (!mostrata(pagina))
            co_return;
        if (esito.failed()) {
            BvSnack::show(pagina, QStringLiteral("Lettura non riuscita: ") + esito.errorText());
            co_return;
        }
        auto* form = new SpesaSheet(*esito.value);
        auto* sheet = new BvSheet(pagina, form);
        sheet->setMaxHeightFraction(0.92);
        QObject::connect(form, &SpesaSheet::registrata, sheet, [sheet, pagina](const QString& messaggio) {
            sheet->done(1);
            if (mostrata(pagina))
                BvSnack::show(pagina, messaggio);
        });
        sheet->open();
    } catch (const std::exception& e) {
        if (mostrata(pagina))
            BvSnack::show(pagina, QStringLiteral("Errore: ") + errorText(e));
    }
}

} // namespace ImportIncassi

SpesaSheet::SpesaSheet(SpesaResult letta, QWidget* parent)
    : FoglioImporto(letta.data ? letta.data->toLocalTime().date() : oggi(), QStringLiteral("Data spesa"), parent)
    , m_letta(std::move(letta))
{
    setObjectName(QStringLiteral("spesaSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 22);
    col->setSpacing(12);
    col->addWidget(new BvLabel(QStringLiteral("Conferma spesa"), {20, 700}));
    col->addWidget(
        new BvLabel(QStringLiteral("Controlla i dati letti dallo scontrino."), {13, 500, BvColors::textDim()}));
    m_importo = new QLineEdit;
    m_importo->setObjectName(QStringLiteral("campoImporto"));
    m_importo->setPlaceholderText(QStringLiteral("Importo (€)"));
    m_importo->setText(ItalianFormat::numero(m_letta.importo.value_or(0), 2));
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel(QStringLiteral("€ ")));
    riga->addWidget(m_importo, 1);
    col->addLayout(riga);
    m_descrizione = new QLineEdit;
    m_descrizione->setObjectName(QStringLiteral("campoEsercente"));
    m_descrizione->setPlaceholderText(QStringLiteral("Esercente / descrizione"));
    m_descrizione->setText(m_letta.esercente.value_or(QString()));
    col->addWidget(m_descrizione);
    QWidget* rigaData = creaRigaData();
    col->addWidget(rigaData);
    m_registra = BvButtons::filled(QStringLiteral("REGISTRA SPESA"));
    m_registra->setObjectName(QStringLiteral("registraSpesa"));
    m_registra->setMinimumHeight(48);
    connect(m_registra, &QPushButton::clicked, this, [this] { salva(); });
    col->addWidget(m_registra);
}

QCoro::Task<> SpesaSheet::salva()
{
    const std::optional<double> importo = importoDaSalvare(m_importo);
    if (!importo)
        co_return;
    QPointer<SpesaSheet> self(this);
    const FatturaDoc spesa = IncassiImport::spesaConfermata(m_letta, *importo, data().startOfDay(),
                                                            m_descrizione->text());
    inizia(m_registra);
    try {
        co_await FattureService::instance().add(spesa);
    } catch (const std::exception& e) {
        fallito(self.data(), m_registra, "spesa non registrata:", e);
        co_return;
    }
    if (self)
        Q_EMIT registrata(IncassiImport::testoSpesa(spesa));
}
