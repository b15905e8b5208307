/*
 * Lays out four text buttons in a column and runs the action behind each. The tutorial and the
 * sign-out start straight from the click, while the password change and the account deletion are
 * coroutines that first wait for a dialog. After a wait they check that the section still exists
 * before using it to show a snack. No state is kept between actions.
 */
#include "screens/profilo/sezione_account.h"

#include "config/app_links.h"
#include "core/errors.h"
#include "screens/accesso/intro_slides_screen.h"
#include "screens/profilo/dialogo_cambia_password.h"
#include "services/accesso/auth_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_snack.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SezioneAccount::SezioneAccount(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sezioneAccount"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(4);
    auto* tutorial = BvButtons::text(QStringLiteral("Rivedi il tutorial"));
    tutorial->setIcon(BvIcon("slideshow").toQIcon(18, BvColors::pink));
    connect(tutorial, &QPushButton::clicked, this, [this] {
        // The callback has to be made before the page it closes, so it shares a holder that is
        // filled once the page exists. The QPointer turns null when the page is destroyed, and a
        // late callback then does nothing.
        auto pagina = std::make_shared<QPointer<QWidget>>();
        auto* intro = new IntroSlidesScreen([pagina] {
            if (*pagina)
                BvNavigator::pop(*pagina);
        });
        *pagina = intro;
        BvNavigator::push(this, intro);
    });
    col->addWidget(tutorial, 0, Qt::AlignHCenter);
    auto* cambiaPwd = BvButtons::text(QStringLiteral("Cambia password"));
    cambiaPwd->setIcon(BvIcon("key").toQIcon(18, BvColors::pink));
    connect(cambiaPwd, &QPushButton::clicked, this, [this] { cambiaPassword(); });
    col->addWidget(cambiaPwd, 0, Qt::AlignHCenter);
    auto* esci = BvButtons::text(QStringLiteral("Esci"));
    esci->setIcon(BvIcon("logout").toQIcon(18, BvColors::red));
    esci->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::red.name()));
    connect(esci, &QPushButton::clicked, this, [] { AuthService::instance().signOut(); });
    col->addWidget(esci, 0, Qt::AlignHCenter);
    auto* elimina = BvButtons::text(QStringLiteral("Elimina account"));
    QFont f = elimina->font();
    f.setUnderline(true);
    // The size is relative to the button's own font: 10 points become 9.
    f.setPointSizeF(f.pointSizeF() * 0.9);
    elimina->setFont(f);
    // HexArgb keeps the alpha channel, which plain name() would drop.
    elimina->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::textMut().name(QColor::HexArgb)));
    connect(elimina, &QPushButton::clicked, this, [this] { eliminaAccount(); });
    col->addWidget(elimina, 0, Qt::AlignHCenter);
}

QCoro::Task<> SezioneAccount::cambiaPassword()
{
    QPointer<SezioneAccount> self(this);
    const std::optional<QString> nuova = co_await DialogoCambiaPassword::chiedi(this);
    // An empty result ends without a message. The password itself is not used here; its presence
    // is what tells that the change went through.
    if (!self || !nuova)
        co_return;
    BvSnack::show(this, QStringLiteral("Password cambiata."));
}

QCoro::Task<> SezioneAccount::eliminaAccount()
{
    QPointer<SezioneAccount> self(this);
    auto* d = new BvDialog(this, QStringLiteral("Elimina account"),
                           QStringLiteral(
                               "Questa operazione è irreversibile: verranno eliminati il tuo profilo, gli "
                               "incassi, le fatture e gli F24 importati, e il tuo account. Vuoi procedere?"));
    d->setObjectName(QStringLiteral("eliminaAccount"));
    d->addAction(QStringLiteral("Annulla"), 0);
    d->addAction(QStringLiteral("Elimina"), 1)
        ->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(BvColors::red.name()));
    const int r = co_await d->exec();
    // The numbers given to addAction are the results of exec, so any answer other than 1 leaves
    // the account alone.
    if (!self || r != 1)
        co_return;
    // The click handler does not await this task, so an exception that left it would go unseen; it
    // is turned into a snack here. On success nothing is shown.
    try {
        co_await AuthService::instance().deleteAccount();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Eliminazione non riuscita: ") + errorText(e) +
                                QStringLiteral(". Riprova o scrivi a ") + AppLinks::current().supportEmail);
    }
}
