/*
 * Finds unsaved changes through Qt's meta-object system, so a screen needs no common base class to
 * take part. nellaFinestra() applies presenti() to each visible descendant of a window, and
 * confermaUscita() puts the question to the user.
 */
#include "screens/modifiche_non_salvate.h"

#include "widgets/bv_dialog.h"

#include <QMetaObject>
#include <QWidget>

namespace ModificheNonSalvate {

bool presenti(const QObject* schermo)
{
    // The lookup sees only methods known to moc, such as slots and Q_INVOKABLE ones; a plain
    // member function counts as no answer.
    if (!schermo || schermo->metaObject()->indexOfMethod("modificheNonSalvate()") < 0)
        return false;
    bool modificato = false;
    QMetaObject::invokeMethod(const_cast<QObject*>(schermo), "modificheNonSalvate", Q_RETURN_ARG(bool, modificato));
    return modificato;
}

bool nellaFinestra(const QWidget* finestra)
{
    if (!finestra)
        return false;
    // Pages pushed over the shell and the shell's own content both count; hidden ones are gone already.
    for (const QWidget* w : finestra->findChildren<QWidget*>()) {
        if (w->isVisibleTo(finestra) && presenti(w))
            return true;
    }
    return false;
}

QCoro::Task<bool> confermaUscita(QWidget* contesto)
{
    const std::optional<bool> esci = co_await BvDialog::conferma(
        contesto, QStringLiteral("Modifiche non salvate"),
        QStringLiteral("Hai cambiato dei dati senza salvarli. Se esci adesso, le modifiche vanno perse."),
        QStringLiteral("Resta"), QStringLiteral("Esci senza salvare"));
    // A dialog that closes without a choice yields nullopt, which counts as staying.
    co_return esci == std::optional<bool>(true);
}

} // namespace ModificheNonSalvate
