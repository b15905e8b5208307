/*
 * Wraps a deletion and an import in coroutines that turn a std::exception into text for the user.
 * The deletion shows that text itself, whereas the import returns it in place of its success
 * message.
 */
#include "screens/comuni/azioni_elenco.h"

#include "core/errors.h"
#include "services/comuni/messaggio_errore.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_snack.h"

#include <QPointer>

namespace AzioniElenco {

QCoro::Task<bool> elimina(QWidget* schermo, QString domanda, QString nome, std::function<QCoro::Task<>()> elimina,
                          const char* area)
{
    // The screen can be closed during either await, so it is checked again after each.
    QPointer<QWidget> self(schermo);
    const bool conferma = co_await BvDialog::confermaElimina(schermo, domanda, nome);
    if (!conferma || !self)
        co_return false;
    try {
        co_await elimina();
    } catch (const std::exception& e) {
        // The record stays in the list; the user must learn why.
        const QString testo = MessaggioErrore::perUtente(e, QStringLiteral("Eliminazione non riuscita"), area);
        if (self)
            BvSnack::show(self, testo);
        co_return false;
    }
    // The record is gone by now; false here only tells the caller not to touch the screen.
    co_return bool(self);
}

QCoro::Task<QString> importaDaFic(QCoro::Task<int> importa, QString nessuno, QString plurale, const char* area)
{
    QString messaggio;
    try {
        const int n = co_await importa;
        messaggio = n < 1 ? nessuno
                          : QString::number(n) + u' ' + plurale + QStringLiteral(" importati da Fatture in Cloud ✓");
    } catch (const std::exception& e) {
        // This case is recognised by the error's wording, so changing that wording loses the hint.
        messaggio = errorText(e).contains(QLatin1String("non collegato"))
                        ? QStringLiteral("Prima collega Fatture in Cloud (pulsante + → Registra incasso).")
                        : MessaggioErrore::perUtente(e, QStringLiteral("Import non riuscito"), area);
    }
    co_return messaggio;
}

} // namespace AzioniElenco
