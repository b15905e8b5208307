#include "screens/fatture/dialoghi_editor.h"

#include "theme/bv_colors.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Long texts (validation errors, the archive message) scroll inside the dialog.
QWidget* corpoScorrevole(const QString& testo)
{
    auto* l = new BvLabel(testo, {14, 400, BvColors::textDim(), 1.45});
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QScrollArea* s = bvScorrimento(l);
    s->setMinimumWidth(380);
    s->setMaximumHeight(380);
    const int alto = l->heightForWidth(380);
    s->setMinimumHeight(qMin(alto + 4, 380));
    return s;
}

BvDialog* dialogo(QWidget* context, const QString& titolo, const QString& testo)
{
    auto* d = new BvDialog(context, titolo);
    d->setObjectName(QStringLiteral("dialogoEditor"));
    d->setContent(corpoScorrevole(testo));
    return d;
}

} // namespace

namespace DialoghiEditor {

void messaggio(QWidget* context, const QString& titolo, const QString& testo)
{
    BvDialog* d = dialogo(context, titolo, testo);
    d->addAction(QStringLiteral("OK"), 1);
    d->open();
}

QCoro::Task<bool> domanda(QWidget* context, QString titolo, QString testo, QString no, QString si, bool siAvviso)
{
    BvDialog* d = dialogo(context, titolo, testo);
    d->addAction(no, 0);
    QPushButton* b = d->addAction(si, 1);
    if (siAvviso)
        b->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::amber.name()));
    const int esito = co_await d->exec();
    co_return esito == 1;
}

QCoro::Task<bool> confermaVies(QWidget* context, QString testo, QString conferma)
{
    co_return co_await domanda(context, QStringLiteral("Controllo VIES"), testo, QStringLiteral("Torna a correggere"),
                               conferma, true);
}

} // namespace DialoghiEditor
