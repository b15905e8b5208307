#include "screens/scadenze/f24_dialoghi.h"

#include "core/importo_digitato.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta_data.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString dialogoGiornoEsteso(const QDateTime& d)
{
    return ItalianFormat::dataEstesa(d.date());
}

BvLabel* dialogoTesto(const QString& t, int peso = 400, qreal corpo = 13.5)
{
    auto* l = new BvLabel(t, {corpo, peso, peso > 400 ? BvColors::white : BvColors::textDim(), 1.4});
    l->setWordWrap(true);
    return l;
}

QDateTime conGiorno(const QDateTime& prima, const QDate& giorno)
{
    return QDateTime(giorno, prima.isValid() ? prima.time() : QTime(12, 0));
}

// Built outside the coroutines: g++ 12 mishandles braced lists of literals inside one.
QList<std::pair<QString, QString>> categorieAMano()
{
    return {{QStringLiteral("inps"), QStringLiteral("Contributi INPS")},
            {QStringLiteral("imposta"), QStringLiteral("Imposte")},
            {QStringLiteral("iva"), QStringLiteral("IVA")}};
}

int annoCorrente()
{
    return Platform::clock().now().date().year();
}

} // namespace

PillolaScelta::PillolaScelta(const QString& etichetta, BvIcon icona, const QColor& colore, BvAction azione,
                             QWidget* parent)
    : BvTappable(parent), m_etichetta(etichetta), m_icona(std::move(icona)), m_colore(colore)
{
    setOnTap(std::move(azione));
    setInkRadius(14);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString(etichetta).replace(u'\n', u' '));
}

QSize PillolaScelta::sizeHint() const
{
    return {130, 96};
}

void PillolaScelta::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bvAlpha(m_colore, 0.65), 1));
    p.setBrush(bvAlpha(m_colore, 0.16));
    p.drawRoundedRect(box, 14, 14);
    m_icona.paint(p, QRectF(0, 14, width(), 26), 22, m_colore);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(m_colore);
    p.drawText(QRectF(6, 44, width() - 12, height() - 50), Qt::AlignHCenter | Qt::AlignTop, m_etichetta);
    paintInk(p);
}

namespace F24Dialoghi {

std::optional<double> leggiImportoSemplice(const QString& testo)
{
    return ImportoDigitato::importo(testo);
}

QCoro::Task<std::optional<bool>> chiediSePagato(QWidget* contesto)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Questo F24 l'hai già pagato?"),
                           QStringLiteral("Se l'hai già versato lo uso per spuntare la scadenza corrispondente.\n\n"
                                          "Se invece devi ancora pagarlo me lo ricordo con la sua scadenza e ti avviso "
                                          "il giorno prima e il giorno stesso."));
    d->setObjectName(QStringLiteral("chiediSePagato"));
    auto* riga = new QWidget;
    auto* h = new QHBoxLayout(riga);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    QPointer<BvDialog> dialogo(d);
    auto* ancora = new PillolaScelta(QStringLiteral("Devo ancora\npagarlo"), BvIcon("schedule"), BvColors::red,
                                     [dialogo] {
                                         if (dialogo)
                                             dialogo->done(0);
                                     });
    ancora->setObjectName(QStringLiteral("sceltaDaPagare"));
    auto* gia = new PillolaScelta(QStringLiteral("Già\npagato"), BvIcon("check_circle"), BvColors::green, [dialogo] {
        if (dialogo)
            dialogo->done(1);
    });
    gia->setObjectName(QStringLiteral("sceltaPagato"));
    h->addWidget(ancora, 1);
    h->addWidget(gia, 1);
    d->setContent(riga);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    const int r = co_await d->exec();
    if (r == 0)
        co_return false;
    if (r == 1)
        co_return true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QDateTime>> confermaScadenza(QWidget* contesto, std::optional<QDateTime> letta, double totale)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Quando scade?"));
    d->setObjectName(QStringLiteral("confermaScadenza"));
    d->setBarrierDismissible(false);
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(dialogoTesto(QStringLiteral("F24 da ") + euro2(totale), 700, 15));
    col->addWidget(dialogoTesto(
        letta ? QStringLiteral("L'ho letta dal modello. Controlla che sia giusta: è la data su cui ti mando i "
                               "promemoria.")
              : QStringLiteral("Sul modello non sono riuscito a leggere la scadenza. Guardala in alto sull'F24 — di "
                               "solito c'è scritto \"SCADENZA\" o \"Da presentare entro il\" — e inseriscila.")));
    auto scelta = std::make_shared<std::optional<QDateTime>>(letta);
    auto* campo = BvButtons::outlined(QString());
    campo->setObjectName(QStringLiteral("campoScadenza"));
    col->addWidget(campo);
    d->setContent(corpo);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    QPushButton* conferma = d->addAction(QStringLiteral("Conferma"), 1);
    conferma->setObjectName(QStringLiteral("confermaScadenzaOk"));
    const auto mostra = [campo, conferma, scelta] {
        if (*scelta) {
            campo->setText(dialogoGiornoEsteso(**scelta));
            campo->setIcon(BvIcon("event").toQIcon(18, BvColors::white));
            campo->setStyleSheet(QString());
        } else {
            campo->setText(QStringLiteral("Scegli la data"));
            campo->setIcon(BvIcon("event").toQIcon(18, BvColors::red));
            campo->setStyleSheet(QStringLiteral("color: %1; border-color: %1;").arg(BvColors::red.name()));
        }
        conferma->setEnabled(scelta->has_value());
    };
    mostra();
    QPointer<BvDialog> dialogo(d);
    QObject::connect(campo, &QPushButton::clicked, d, [dialogo, scelta, mostra] {
        [](QPointer<BvDialog> dialogo, std::shared_ptr<std::optional<QDateTime>> scelta,
           std::function<void()> mostra) -> QCoro::Task<> {
            const int y = annoCorrente();
            const QDate da = scelta->has_value() ? (*scelta)->date() : Platform::clock().now().date();
            const std::optional<QDate> g = co_await BvSceltaData::chiedi(dialogo, QStringLiteral("Quando scade?"),
                                                                         QStringLiteral("Scadenza"), QDate(y - 1, 1, 1),
                                                                         QDate(y + 2, 1, 1), da);
            if (!g || !dialogo)
                co_return;
            *scelta = conGiorno(scelta->value_or(QDateTime()), *g);
            mostra();
        }(dialogo, scelta, mostra);
    });
    const int r = co_await d->exec();
    if (r != 1 || !*scelta)
        co_return std::nullopt;
    co_return QDateTime(**scelta);
}

QCoro::Task<std::optional<QDateTime>> chiediDataVersamento(QWidget* contesto, F24Pagamento f24)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Quando l'hai versato?"));
    d->setObjectName(QStringLiteral("chiediDataVersamento"));
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(dialogoTesto(QStringLiteral("F24 da ") + euro2(f24.totale), 700, 15));
    col->addWidget(dialogoTesto(QStringLiteral("È la data che uso per abbinarlo alla scadenza giusta. Se la sbaglio "
                                               "di molto, la scadenza resta segnata come da pagare.")));
    auto scelta = std::make_shared<QDateTime>(f24.dataNota ? f24.data : Platform::clock().now());
    auto* bottone = BvButtons::outlined(QStringLiteral("Versato il ") + dialogoGiornoEsteso(*scelta));
    bottone->setObjectName(QStringLiteral("versatoIl"));
    col->addWidget(bottone);
    d->setContent(corpo);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    d->addAction(QStringLiteral("Conferma"), 1)->setObjectName(QStringLiteral("confermaVersamento"));
    QPointer<BvDialog> dialogo(d);
    QObject::connect(bottone, &QPushButton::clicked, d, [dialogo, scelta, bottone] {
        [](QPointer<BvDialog> dialogo, std::shared_ptr<QDateTime> scelta, QPushButton* bottone) -> QCoro::Task<> {
            const int y = annoCorrente();
            const std::optional<QDate> g = co_await BvSceltaData::chiedi(dialogo,
                                                                         QStringLiteral("Quando l'hai versato?"),
                                                                         QStringLiteral("Data"), QDate(y - 2, 1, 1),
                                                                         QDate(y + 1, 12, 31), scelta->date());
            if (!g || !dialogo)
                co_return;
            *scelta = conGiorno(*scelta, *g);
            bottone->setText(QStringLiteral("Versato il ") + dialogoGiornoEsteso(*scelta));
        }(dialogo, scelta, bottone);
    });
    const int r = co_await d->exec();
    if (r != 1)
        co_return std::nullopt;
    co_return QDateTime(*scelta);
}

QCoro::Task<std::optional<VersamentoAMano>> aggiungiAMano(QWidget* contesto)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Versamento già fatto"),
                           QStringLiteral("Se hai il movimento in banca ma non il modello F24, registralo qui: serve "
                                          "a chiudere la scadenza giusta."));
    d->setObjectName(QStringLiteral("aggiungiAMano"));
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* campo = new BvCampo(QStringLiteral("Importo versato"));
    campo->setObjectName(QStringLiteral("importoVersato"));
    campo->edit()->setPlaceholderText(QStringLiteral("€ "));
    campo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(campo);
    auto stato = std::make_shared<VersamentoAMano>();
    stato->data = Platform::clock().now();
    stato->categoria = QStringLiteral("inps");
    auto* data = BvButtons::outlined(QStringLiteral("Pagato il ") + dialogoGiornoEsteso(stato->data));
    data->setObjectName(QStringLiteral("pagatoIl"));
    col->addWidget(data);
    col->addWidget(dialogoTesto(QStringLiteral("Che cosa hai pagato?"), 700));
    auto* gruppo = new QButtonGroup(corpo);
    const QList<std::pair<QString, QString>> scelte = categorieAMano();
    for (const auto& [chiave, etichetta] : scelte) {
        auto* r = new QRadioButton(etichetta);
        r->setObjectName(QStringLiteral("categoria_") + chiave);
        r->setChecked(chiave == stato->categoria);
        QObject::connect(r, &QRadioButton::toggled, r, [stato, chiave = chiave](bool on) {
            if (on)
                stato->categoria = chiave;
        });
        gruppo->addButton(r);
        col->addWidget(r);
    }
    d->setContent(corpo);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    d->addAction(QStringLiteral("Registra"), 1)->setObjectName(QStringLiteral("registraAMano"));
    QPointer<BvDialog> dialogo(d);
    QObject::connect(data, &QPushButton::clicked, d, [dialogo, stato, data] {
        [](QPointer<BvDialog> dialogo, std::shared_ptr<VersamentoAMano> stato, QPushButton* data) -> QCoro::Task<> {
            const int y = annoCorrente();
            const std::optional<QDate> g = co_await BvSceltaData::chiedi(dialogo, QStringLiteral("Pagato il"),
                                                                         QStringLiteral("Data"), QDate(y - 2, 1, 1),
                                                                         QDate(y + 1, 1, 1), stato->data.date());
            if (!g || !dialogo)
                co_return;
            stato->data = conGiorno(stato->data, *g);
            data->setText(QStringLiteral("Pagato il ") + dialogoGiornoEsteso(stato->data));
        }(dialogo, stato, data);
    });
    QObject::connect(d, &BvOverlay::finished, d, [stato, campo](int) { stato->testoImporto = campo->text(); });
    campo->edit()->setFocus();
    const int r = co_await d->exec();
    if (r != 1)
        co_return std::nullopt;
    co_return VersamentoAMano(*stato);
}

QCoro::Task<bool> confermaElimina(QWidget* contesto, QString titolo, QString testo)
{
    auto* d = new BvDialog(contesto, titolo, testo);
    d->setObjectName(QStringLiteral("confermaElimina"));
    d->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* elimina = d->addAction(QStringLiteral("Elimina"), 1);
    elimina->setObjectName(QStringLiteral("confermaEliminaSi"));
    elimina->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::red.name()));
    co_return co_await d->exec() == 1;
}

QCoro::Task<bool> confermaEliminaF24(QWidget* contesto)
{
    return confermaElimina(contesto, QStringLiteral("Eliminare questo F24?"),
                           QStringLiteral("Sparisce dall'elenco e non ti avviso più della sua scadenza. Serve per "
                                          "togliere un import sbagliato: non ha effetto sul versamento vero."));
}

} // namespace F24Dialoghi
