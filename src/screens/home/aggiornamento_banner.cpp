/*
 * Asks the update service for a newer version as soon as the banner is made, and fills the strip
 * only when there is an offer to show. The check runs as a coroutine, so the constructor returns
 * with the banner hidden and still empty; later controlla() calls mostra() or leaves it that way.
 * m_offerta ties the rest together: mostra() sets it, ignora() clears it, and apri() and
 * paintEvent() do nothing without it.
 */
#include "screens/home/aggiornamento_banner.h"

#include "config/app_links.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

AggiornamentoBanner::AggiornamentoBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aggiornamentoBanner"));
    // An explicit hide() keeps the banner hidden when its parent is shown; only mostra() lifts it.
    hide();
    controlla(this);
}

QCoro::Task<> AggiornamentoBanner::controlla(QPointer<AggiornamentoBanner> banner)
{
    std::optional<Aggiornamento> offerta = co_await AggiornamentiService::disponibile();
    bool mostrare = offerta.has_value() && banner;
    // Only an ordinary offer can have been dismissed. An important one skips this lookup, so an
    // earlier dismissal cannot hold it back.
    if (mostrare && !offerta->importante) {
        try {
            mostrare = !co_await AggiornamentiService::giaIgnorata(offerta->versione);
        } catch (const std::exception&) {
            mostrare = false; // an unreadable dismissal leaves the banner empty
        }
    }
    // The banner may have been deleted during either wait, so the pointer is tested again before
    // any member is touched.
    if (!banner)
        co_return;
    // Set with or without an offer, so controlloFinito() tells "nothing to show" apart from "still
    // checking".
    banner->m_finito = true;
    if (mostrare)
        banner->mostra(*offerta);
}

QCoro::Task<> AggiornamentoBanner::ignora(QPointer<AggiornamentoBanner> banner)
{
    if (!banner || !banner->m_offerta)
        co_return;
    // Copied before the wait, because the banner and its offer may be gone when the service
    // returns.
    const QString versione = banner->m_offerta->versione;
    co_await AggiornamentiService::ignora(versione);
    if (banner) {
        banner->m_offerta.reset();
        banner->hide();
    }
}

QString AggiornamentoBanner::titolo() const
{
    auto* label = qobject_cast<BvLabel*>(m_titolo);
    return label ? label->text() : QString();
}

// Must run at most once per banner, since a widget takes only one layout. That holds because
// controlla() is the only caller and is started only by the constructor.
void AggiornamentoBanner::mostra(const Aggiornamento& offerta)
{
    m_offerta = offerta;
    const bool importante = offerta.importante;
    m_colore = importante ? BvColors::amber : BvColors::indigo;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(new BvIconView(importante ? "priority_high" : "system_update", 22, m_colore), 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* titolo = new BvLabel(importante ? QStringLiteral("Aggiornamento importante: Brivana ") + offerta.versione
                                          : QStringLiteral("È disponibile Brivana ") + offerta.versione,
                               {14.5, 800});
    titolo->setWordWrap(true);
    m_titolo = titolo;
    col->addWidget(titolo);
    const QString note = offerta.note.trimmed();
    if (!note.isEmpty()) {
        auto* n = new BvLabel(note, {12.5, 400, BvColors::textDim(), 1.35});
        n->setWordWrap(true);
        col->addWidget(n);
    }
    col->addWidget(new BvLabel(QStringLiteral("Stai usando la ") + AggiornamentiService::versioneCorrente() + u'.',
                               {11.5, 400, BvColors::textMut()}));
    row->addLayout(col, 1);

    m_scarica = BvButtons::filled(QStringLiteral("Scarica"));
    // Dark text on amber, white on indigo: both stay readable.
    const QColor testo = importante ? QColor(BvColors::bgDeep) : QColor(BvColors::white);
    m_scarica->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 10px 20px; border-radius: 18px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(m_colore.name(), testo.name(), m_colore.lighter(112).name()));
    connect(m_scarica, &QPushButton::clicked, this, &AggiornamentoBanner::apri);
    row->addWidget(m_scarica, 0, Qt::AlignVCenter);

    // An important offer gets no close button: m_chiudi stays null and ignora() has no way to be
    // started.
    if (!importante) {
        m_chiudi = new BvIconButton("close", 20, BvColors::textDim(),
                                    QStringLiteral("Ricordamelo alla prossima versione"), [this] { ignora(this); });
        row->addWidget(m_chiudi, 0, Qt::AlignVCenter);
    }
    show();
}

void AggiornamentoBanner::apri()
{
    if (!m_offerta)
        return;
    const QString indirizzo = AggiornamentiService::indirizzoSicuro(*m_offerta, AppLinks::current().downloadPage);
    Platform::urlLauncher().open(QUrl(indirizzo));
}

void AggiornamentoBanner::paintEvent(QPaintEvent*)
{
    if (!m_offerta)
        return;
    QPainter p(this);
    p.fillRect(rect(), bvAlpha(m_colore, 0.16));
    p.fillRect(QRectF(0, height() - 1, width(), 1), bvAlpha(m_colore, 0.45));
}
