/*
 * Shows a bell button with a badge that follows the live count of unread notifications. Each value
 * from the stream passes through mostra(), which sets the text and visibility and then places the
 * badge again. A tap pushes a new NotificheScreen.
 */
#include "screens/notifiche/notifiche_bell.h"

#include "screens/notifiche/notifiche_screen.h"
#include "services/notifiche/notifiche_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"

#include <QPointer>

NotificheBell::NotificheBell(QWidget* parent) : QWidget(parent)
{
    setFixedSize(48, 44);
    QPointer<NotificheBell> self(this);
    m_pulsante = new BvIconButton(
        BvIcon("notifications_none"), 26, BvColors::white, QStringLiteral("Notifiche"),
        [self] {
            // The list has its own title bar, back arrow included.
            if (self)
                BvNavigator::push(self, new NotificheScreen);
        },
        this);
    // The button leaves 8 px free on the right and 4 px above, where the badge overhangs it.
    m_pulsante->setGeometry(0, 4, 40, 40);
    m_badge = new BvLabel(QString(), BvTextStyle{10, 700}, this);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px; padding: 0 4px;").arg(BvColors::pink.name()));
    m_badge->hide();
    mostra(0);
    m_stream = NotificheService::instance().countNonLette();
    m_stream->onValue(this, [this](int n) { mostra(n); });
}

NotificheBell::~NotificheBell() = default;

QString NotificheBell::badge() const
{
    // isHidden() reports the badge's own state, so the answer holds even while the bell's window
    // is not shown.
    return m_badge->isHidden() ? QString() : m_badge->text();
}

void NotificheBell::mostra(int n)
{
    m_badge->setText(NotificheService::etichettaConteggio(n));
    m_badge->setVisible(n > 0);
    m_badge->adjustSize();
    // A new text changes the badge's width without resizing the bell, so the placement is run by
    // hand; the handler ignores its event, hence the null.
    resizeEvent(nullptr);
}

void NotificheBell::resizeEvent(QResizeEvent*)
{
    // At least 16 px wide, a single digit sits in a circle of radius 8. A 22 px badge starts at x
    // = 48 - 22 = 26, keeping its right edge fixed.
    const int w = qMax(16, m_badge->sizeHint().width());
    m_badge->setGeometry(width() - w, 0, w, 16);
    m_badge->raise();
}
