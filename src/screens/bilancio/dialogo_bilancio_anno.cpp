/*
 * Asks for a year in a dialog and hands the text back to the awaiting caller, or nullopt when the
 * dialog is dismissed or the text is not four characters long.
 */
#include "screens/bilancio/dialogo_bilancio_anno.h"

#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

QCoro::Task<std::optional<QString>> chiediAnnoBilancio(QWidget* contesto, QString proposto)
{
    auto* d = new BvDialog(contesto, QStringLiteral("Di che anno è questo bilancio?"),
                           QStringLiteral("Sul documento non sono riuscito a leggere l'anno. Scrivilo tu: se c'è già "
                                          "un bilancio di quell'anno, questo lo sostituisce."));
    d->setObjectName(QStringLiteral("annoBilancio"));
    auto* campo = new BvCampo(QStringLiteral("Anno"), QStringLiteral("es. 2025"));
    campo->setObjectName(QStringLiteral("campoAnnoBilancio"));
    campo->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), campo->edit()));
    campo->edit()->setText(proposto);
    d->setContent(campo);
    d->addAction(QStringLiteral("Annulla"), BvOverlay::kDismissed);
    QPushButton* salva = d->addAction(QStringLiteral("Salva"), 1);
    salva->setObjectName(QStringLiteral("salvaAnnoBilancio"));
    const auto aggiorna = [salva, campo] { salva->setEnabled(campo->text().size() == 4); };
    QObject::connect(campo->edit(), &QLineEdit::textChanged, salva, aggiorna);
    // The text was set before textChanged was connected, so the first state is worked out by hand:
    // a proposed "2025" opens with the button enabled, an empty one with it disabled.
    aggiorna();
    // Shared by the lambda and this coroutine, so the text taken at closing is still there after
    // exec() without reading the field again.
    auto anno = std::make_shared<QString>();
    QObject::connect(d, &BvOverlay::finished, d, [anno, campo](int) { *anno = campo->text(); });
    campo->edit()->setFocus();
    const int r = co_await d->exec();
    if (r != 1 || anno->size() != 4)
        co_return std::nullopt;
    co_return QString(*anno);
}
