/*
 * Shows a red, tappable notice with the number of overdue issued invoices and the sum still to
 * collect. The constructor builds it hidden and subscribes to the live list; from then on each
 * value or error goes through aggiorna(), which passes the list on, recounts and decides whether
 * the card is visible.
 */
#include "screens/scadenzario/crediti_scaduti_card.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/euro_format.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "services/scadenzario/scadenzario_service.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CreditiScadutiCard::CreditiScadutiCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("creditiScadutiCard"));
    auto* tap = new BvTappable;
    auto* h = new QHBoxLayout(tap);
    h->setContentsMargins(4, 4, 4, 4);
    auto* icona = new QLabel;
    icona->setPixmap(BvIcon("warning").pixmap(24, BvColors::red));
    h->addWidget(icona);
    auto* testi = new QVBoxLayout;
    m_titolo = new BvLabel(QString(), {15, 700});
    m_riga = new BvLabel(QString(), {12.5, 500, BvColors::textDim()});
    m_riga->setWordWrap(true);
    testi->addWidget(m_titolo);
    testi->addWidget(m_riga);
    h->addLayout(testi, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(BvIcon("chevron_right").pixmap(20, BvColors::textMut()));
    h->addWidget(chevron);
    tap->setOnTap([this] { BvNavigator::push(this, new ScadenzarioFattureScreen(0)); });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new GlassCard(tap, QMargins(12, 10, 12, 10), bvAlpha(BvColors::red, 0.14)));
    // Stays hidden until the first load, so no empty card flashes up in the dashboard.
    hide();

    m_stream = ScadenzarioService::instance().watchEmesse();
    m_stream->onValue(this, [this](const ElencoAnno<ScadenzaFattura>& e) { aggiorna(e.voci); });
    // A failure counts as an empty list: listeners are told, the count returns to zero and the
    // card disappears instead of showing old figures.
    m_stream->onError(this, [this](std::exception_ptr) { aggiorna({}); });
}

QString CreditiScadutiCard::titolo() const
{
    return m_titolo->text();
}

QString CreditiScadutiCard::riga() const
{
    return m_riga->text();
}

void CreditiScadutiCard::aggiorna(const QList<ScadenzaFattura>& voci)
{
    // Emitted before the count changes, so a directly connected slot that calls scadute() still
    // sees the previous number.
    Q_EMIT emesseLette(voci);
    // Lateness is counted in local days: at 22:30 UTC with a two-hour offset it is already
    // tomorrow.
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    int n = 0;
    double residuo = 0;
    // An invoice due today gives 0 days and is not overdue; one due yesterday gives -1 and is.
    for (const ScadenzaFattura& s : voci)
        if (!s.saldata() && s.giorni(oggi) < 0) {
            ++n;
            residuo += s.residuo();
        }
    m_scadute = n;
    m_titolo->setText(n == 1 ? QStringLiteral("1 fattura scaduta")
                             : QString::number(n) + QStringLiteral(" fatture scadute"));
    m_riga->setText(euro2(residuo) + QStringLiteral(" da incassare — sollecita chi non ha pagato"));
    setVisible(n > 0);
}
