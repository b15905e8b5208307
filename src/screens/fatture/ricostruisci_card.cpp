#include "screens/fatture/ricostruisci_card.h"

#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/fatture/fatture_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

RicostruisciCard::RicostruisciCard(QWidget* parent)
    : GlassCard(nullptr, QMargins(18, 16, 18, 18), BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("ricostruisciCard"));
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(12);
    testa->addWidget(new BvIconView(BvIcon("restore"), 24, BvColors::pink), 0, Qt::AlignTop);
    m_titolo = new BvLabel(QString(), {15.5, 800});
    m_titolo->setWordWrap(true);
    testa->addWidget(m_titolo, 1);
    col->addLayout(testa);
    m_testo = new BvLabel(QString(), {13, 400, BvColors::textDim(), 1.4});
    m_testo->setWordWrap(true);
    col->addWidget(m_testo);
    m_recupera = BvButtons::raised(QStringLiteral("RECUPERA"));
    m_recupera->setObjectName(QStringLiteral("recupera"));
    connect(m_recupera, &QPushButton::clicked, this, [this] { avviaRecupero(); });
    col->addWidget(m_recupera);
    setChild(w);
    hide();
    controlla();
}

QString RicostruisciCard::messaggioRipresa(int n)
{
    if (n <= 0)
        return QStringLiteral("Non c'era nulla da recuperare.");
    return QStringLiteral("Ho ripreso ") + QString::number(n) + u' ' +
           (n == 1 ? QStringLiteral("fattura") : QStringLiteral("fatture")) +
           QStringLiteral(" già emesse. Ora le trovi nel calcolo IVA e nel salvadanaio.");
}

QString RicostruisciCard::titolo() const
{
    return m_titolo->text();
}

QString RicostruisciCard::testo() const
{
    return m_testo->text();
}

void RicostruisciCard::controlla()
{
    // One look at the first lists; any failure leaves the card hidden.
    m_streamEmesse = FattureEmesseService::instance().streamEmesse();
    m_streamEmesse->onValue(this, [this](const QList<ValueMap>& emesse) {
        m_streamEmesse->cancel();
        if (emesse.isEmpty())
            return;
        m_emesse = emesse;
        m_streamAnno = FattureService::instance().watchAnno(Platform::clock().now().toLocalTime().date().year());
        m_streamAnno->onValue(this, [this](const ElencoAnno<FatturaDoc>& anno) {
            m_streamAnno->cancel();
            m_registroVuoto = std::none_of(anno.voci.begin(), anno.voci.end(),
                                           [](const FatturaDoc& f) { return f.emessa; });
            mostra();
        });
        m_streamAnno->onError(this, [](std::exception_ptr e) {
            qInfo().noquote() << "[fatture] controllo del registro non riuscito:" << errorText(e);
        });
    });
    m_streamEmesse->onError(this, [](std::exception_ptr e) {
        qInfo().noquote() << "[fatture] controllo delle fatture emesse non riuscito:" << errorText(e);
    });
}

void RicostruisciCard::mostra()
{
    if (m_registroVuoto) {
        m_titolo->setText(QStringLiteral("Recupera le fatture già emesse"));
        m_testo->setText(QStringLiteral("Le fatture che hai emesso prima di questo aggiornamento non entravano nel "
                                        "calcolo IVA e nel salvadanaio. Con un tocco le riprendo tutte. Puoi farlo "
                                        "anche più volte: non si duplicano."));
    } else {
        m_titolo->setText(QStringLiteral("Ricostruisci il calcolo dalle fatture emesse"));
        m_testo->setText(QStringLiteral("Rilegge tutte le fatture e le note di credito emesse e rifà i conti di IVA e "
                                        "salvadanaio. Utile dopo un aggiornamento che cambia il modo di calcolare. "
                                        "Puoi premerlo quante volte vuoi: non si duplica nulla."));
    }
    m_mostrata = true;
    show();
}

QCoro::Task<> RicostruisciCard::avviaRecupero()
{
    if (m_occupata || !m_mostrata)
        co_return;
    QPointer<RicostruisciCard> self(this);
    m_occupata = true;
    m_recupera->setEnabled(false);
    m_recupera->setText(QStringLiteral("Recupero in corso…"));
    // The records kept by the check: they are not read again.
    const QList<ValueMap> emesse = m_emesse;
    std::optional<int> scritte;
    QString errore;
    try {
        scritte = co_await FattureService::instance().ricostruisciDaEmesse(emesse);
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!self)
        co_return;
    m_occupata = false;
    m_recupera->setEnabled(true);
    m_recupera->setText(QStringLiteral("RECUPERA"));
    if (!scritte) {
        BvSnack::show(this, QStringLiteral("Non è riuscito: ") + errore);
        co_return;
    }
    m_mostrata = false;
    hide();
    auto* d = new BvDialog(window(), QStringLiteral("Archivio aggiornato"), messaggioRipresa(*scritte));
    d->addAction(QStringLiteral("Ok"), 0);
    d->open();
}
