/*
 * Shows the state of the nightly import as a card and lets the user switch it or start an import
 * at once. Values from the watched state document reach applica, which stores m_attivo, writes the
 * status line and ends in aggiorna, where the switch, the spinner and the import button are
 * derived from the flags. cambia and importaOra each hold a flag of their own while they wait on
 * the service, so one does not block the other. Neither writes m_attivo: the switch follows the
 * document.
 */
#include "screens/incassi/ondara_sync_card.h"

#include "core/errors.h"
#include "services/incassi/ondara_sync_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/riga_interruttore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer is tested first because the card may have been destroyed while a coroutine waited; a
// hidden card gets no snack either.
bool mostrata(const QPointer<OndaraSyncCard>& c)
{
    return c && c->isVisible();
}

} // namespace

OndaraSyncCard::OndaraSyncCard(QWidget* parent)
    : GlassCard(nullptr, QMargins(16, 14, 16, 14), BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("ondaraSyncCard"));
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    auto* foglia = new QLabel;
    foglia->setPixmap(BvIcon("eco").pixmap(22, BvColors::pink));
    testa->addWidget(foglia);
    testa->addWidget(new BvLabel(QStringLiteral("Sincronizzazione ONDARA"), {15, 700}), 1);
    // The target value is computed at the click, so it is the opposite of the last state read and
    // not of the state at construction.
    m_interruttore = new RigaInterruttore(QString(), QString(), false, [this] { cambia(!m_attivo); });
    m_interruttore->setObjectName(QStringLiteral("interruttoreOndara"));
    m_interruttore->setFixedWidth(64);
    testa->addWidget(m_interruttore);
    m_spinnerCambio = new BvSpinner(18, 2.2, BvColors::pink);
    m_spinnerCambio->hide();
    testa->addWidget(m_spinnerCambio);
    v->addLayout(testa);

    m_stato = new BvLabel(QString(), {12.5, 500, BvColors::textMut(), 1.35});
    m_stato->setObjectName(QStringLiteral("statoOndara"));
    m_stato->setWordWrap(true);
    v->addWidget(m_stato);

    m_importa = BvButtons::outlined(QStringLiteral("Importa ora"));
    m_importa->setObjectName(QStringLiteral("importaOndara"));
    m_importa->setIcon(BvIcon("cloud_download").toQIcon(18, BvColors::pink));
    connect(m_importa, &QPushButton::clicked, this, [this] { importaOra(); });
    v->addWidget(m_importa);
    setChild(corpo);

    // An empty map gives the card a defined look, switched off, until the stream delivers. It
    // comes after all the widgets are built because applica and aggiorna dereference them; m_letto
    // stays false until a real answer arrives.
    applica({});
    m_stream = OndaraSyncService::instance().watch();
    m_stream->onValue(this, [this](const std::optional<ValueMap>& stato) {
        m_letto = true;
        applica(stato.value_or(ValueMap()));
    });
}

QString OndaraSyncCard::stato() const
{
    return m_stato->text();
}

QString OndaraSyncCard::testoStato(const ValueMap& stato)
{
    const Value attivo = stato.value(u"attivo");
    // A missing or non-boolean `attivo` counts as off, the same rule applica uses for m_attivo, so
    // the text and the switch agree.
    if (!attivo.isBool() || !attivo.toBool())
        return QStringLiteral("Disattivata (modalità test): nessun incasso importato");
    QString testo = QStringLiteral("Attiva · importa ogni notte a mezzanotte");
    const Value da = stato.value(u"daData");
    // The date is taken after conversion to local time: 31 December 23:00 UTC reads as 1 January
    // in Italy.
    if (da.isTimestamp() || da.isDateTime())
        testo += QStringLiteral(" · dal ") +
                 QLocale(QLocale::Italian).toString(da.toDateTime().toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    return testo;
}

QString OndaraSyncCard::esitoImport(const ValueMap& risposta)
{
    const Value disattivato = risposta.value(u"disattivato");
    if (disattivato.isBool() && disattivato.toBool())
        return QStringLiteral("Attiva prima la sincronizzazione.");
    const Value importati = risposta.value(u"importati");
    // A null count passes this check and is read as 0 below, which gives the "nothing new"
    // message.
    if (!importati.isNull() && !importati.isInt())
        throw BrivanaError(QStringLiteral("il numero di incassi importati non è un numero intero"));
    const qint64 n = importati.toInt(0);
    if (n == 0)
        return QStringLiteral("Nessun nuovo incasso da importare.");
    // One letter closes both words: 1 gives "1 incasso importato", 3 gives "3 incassi importati".
    const QChar fine = n == 1 ? u'o' : u'i';
    return QString::number(n) + QStringLiteral(" incass") + fine + QStringLiteral(" importat") + fine +
           QStringLiteral(" da ONDARA ✅");
}

void OndaraSyncCard::applica(const ValueMap& stato)
{
    const Value attivo = stato.value(u"attivo");
    m_attivo = attivo.isBool() && attivo.toBool();
    m_stato->setText(testoStato(stato));
    aggiorna();
}

void OndaraSyncCard::aggiorna()
{
    m_interruttore->setOn(m_attivo);
    m_interruttore->setVisible(!m_cambio);
    m_spinnerCambio->setVisible(m_cambio);
    m_importa->setEnabled(!m_importo);
    m_importa->setText(m_importo ? QStringLiteral("Importo…") : QStringLiteral("Importa ora"));
}

QCoro::Task<> OndaraSyncCard::cambia(bool attivo)
{
    if (m_cambio)
        co_return;
    QPointer<OndaraSyncCard> self(this);
    m_cambio = true;
    aggiorna();
    try {
        co_await OndaraSyncService::instance().imposta(attivo);
    } catch (const std::exception& e) {
        if (mostrata(self))
            BvSnack::show(self, QStringLiteral("Operazione non riuscita: ") + errorText(e));
    }
    // After the wait no member may be touched before this test, since the card may be gone.
    if (!self)
        co_return;
    // The switch keeps the last read state: the document is read again on the next local write.
    m_cambio = false;
    aggiorna();
}

QCoro::Task<> OndaraSyncCard::importaOra()
{
    if (m_importo)
        co_return;
    QPointer<OndaraSyncCard> self(this);
    m_importo = true;
    aggiorna();
    QString messaggio;
    try {
        const ValueMap risposta = co_await OndaraSyncService::instance().importaOra();
        // Reading the answer inside the try turns a malformed count into the failure message as
        // well.
        messaggio = esitoImport(risposta);
    } catch (const std::exception& e) {
        messaggio = QStringLiteral("Import non riuscito: ") + errorText(e);
    }
    if (!self)
        co_return;
    if (mostrata(self))
        BvSnack::show(self, messaggio);
    m_importo = false;
    aggiorna();
}
