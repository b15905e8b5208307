/*
 * Asks which level of signature to request and gives the answer as a coroutine result. Each entry
 * closes the dialog with its enum value as the result code; the awaited exec returns that code,
 * which is then turned back into the enum.
 */
#include "screens/documenti/dialogo_livello_firma.h"

#include "theme/bv_colors.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_voce.h"

#include <QFrame>
#include <QVBoxLayout>

QCoro::Task<std::optional<LivelloFirma>> chiediLivelloFirma(QWidget* context)
{
    auto* d = new BvDialog(context, QStringLiteral("Come deve firmare?"));
    d->setObjectName(QStringLiteral("dialogoLivelloFirma"));
    auto* scelte = new QWidget;
    auto* col = new QVBoxLayout(scelte);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* semplice = new BvVoce("sms", QStringLiteral("Firma semplice"),
                                QStringLiteral("Il cliente apre il link, riceve un codice via SMS o email e firma. "
                                               "Nessun documento da fotografare."),
                                [d] { d->done(int(LivelloFirma::semplice)); });
    semplice->setObjectName(QStringLiteral("firmaSemplice"));
    auto* linea = new QFrame;
    linea->setFixedHeight(1);
    linea->setStyleSheet(QStringLiteral("background: %1;").arg(BvColors::glassBorder().name(QColor::HexArgb)));
    auto* avanzata = new BvVoce("badge", QStringLiteral("Firma avanzata"),
                                QStringLiteral("Il cliente verifica l'identità con un documento e riceve il codice "
                                               "via SMS. Più impegnativa per lui, ma con valore probatorio maggiore."),
                                [d] { d->done(int(LivelloFirma::avanzata)); });
    avanzata->setObjectName(QStringLiteral("firmaAvanzata"));
    col->addWidget(semplice);
    col->addWidget(linea);
    col->addWidget(avanzata);
    d->setContent(scelte);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    // The coroutine is suspended here while the user chooses, so callers must check that their own
    // widgets still exist once they get the answer.
    const int esito = co_await d->exec();
    // The code is compared with each level rather than cast, so a code that matches neither, such
    // as the one of "Annulla", ends as nullopt and not as an invalid level.
    if (esito == int(LivelloFirma::semplice))
        co_return LivelloFirma::semplice;
    if (esito == int(LivelloFirma::avanzata))
        co_return LivelloFirma::avanzata;
    co_return std::nullopt;
}
