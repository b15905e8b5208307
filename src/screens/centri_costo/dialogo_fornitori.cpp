/*
 * Shows the remembered suppliers in a dialog and lets the user move one to another centre or drop
 * it. The constructor turns the supplier map into one row per key, and the row's controls start
 * cambia or dimentica. Both write to the service first and touch the dialog's own map and row once
 * that has succeeded, finding the row again by an object name built from the key. A success sets
 * m_cambiato, which becomes the dialog's result when the close button is pressed.
 */
#include "screens/centri_costo/dialogo_fornitori.h"

#include "services/centri_costo/centri_costo_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scorrimento.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

DialogoFornitori::DialogoFornitori(QWidget* contesto, QHash<QString, QString> fornitori, QHash<QString, QString> nomi,
                                   QList<CentroCosto> catalogo)
    : BvDialog(contesto, QStringLiteral("Fornitori memorizzati"))
    , m_mappa(std::move(fornitori))
    , m_nomi(std::move(nomi))
    , m_catalogo(std::move(catalogo))
{
    setObjectName(QStringLiteral("dialogoFornitori"));
    auto* body = new QWidget;
    body->setMinimumWidth(600);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (m_mappa.isEmpty()) {
        auto* t = new BvLabel(QStringLiteral(
                                  "Ancora nessuno. Appena assegni un centro a una fattura, il fornitore viene "
                                  "ricordato e le sue fatture successive finiscono lì da sole."),
                              {14, 500, BvColors::textDim()});
        t->setWordWrap(true);
        col->addWidget(t);
    } else {
        auto* t = new BvLabel(QStringLiteral(
                                  "Quando arriva una fattura da questi fornitori, Brivana la mette nel centro "
                                  "indicato. Puoi cambiarlo o toglierlo."),
                              {14, 500, BvColors::textDim()});
        t->setWordWrap(true);
        col->addWidget(t);
        QStringList chiavi = m_mappa.keys();
        // The order follows the name shown, ignoring case, since the raw keys would sort by their
        // prefix.
        std::sort(chiavi.begin(), chiavi.end(), [this](const QString& a, const QString& b) {
            return nomeFornitore(a, m_nomi).toLower() < nomeFornitore(b, m_nomi).toLower();
        });
        auto* lista = new QWidget;
        auto* lv = new QVBoxLayout(lista);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(6);
        for (const QString& k : chiavi)
            lv->addWidget(riga(k));
        lv->addStretch(1);
        QScrollArea* scorri = bvScorrimento(lista);
        // The height grows with the rows up to a ceiling: 3 suppliers give 48 * 3 + 8 = 152, while
        // 8 would give 392 and are held at 360, the rest being reached by scrolling.
        scorri->setMinimumHeight(std::min<int>(360, 48 * int(chiavi.size()) + 8));
        col->addWidget(scorri);
    }
    setContent(body);
    QPushButton* chiudi = addAction(QStringLiteral("Chiudi"), kDismissed);
    // The click connections the button already has to this dialog are dropped first, so that a
    // press gives just the result 1 or 0 below.
    disconnect(chiudi, &QPushButton::clicked, this, nullptr);
    connect(chiudi, &QPushButton::clicked, this, [this] { done(m_cambiato ? 1 : 0); });
}

QString DialogoFornitori::nomeFornitore(const QString& chiave, const QHash<QString, QString>& nomi)
{
    const QString nome = nomi.value(chiave);
    if (!nome.isEmpty())
        return nome;
    // Without a stored name the key itself is shown: "piva:123" becomes "P.IVA 123" and
    // "nome:alfa" becomes "alfa". A key with neither prefix comes out unchanged.
    QString out = chiave;
    if (const qsizetype i = out.indexOf(QStringLiteral("piva:")); i >= 0)
        out.replace(i, 5, QStringLiteral("P.IVA "));
    if (const qsizetype i = out.indexOf(QStringLiteral("nome:")); i >= 0)
        out.remove(i, 5);
    return out;
}

QWidget* DialogoFornitori::riga(const QString& chiave)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("fornitore:") + chiave);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* nome = new BvLabel(nomeFornitore(chiave, m_nomi), {14, 600});
    nome->setElided(true);
    h->addWidget(nome, 1);
    QList<BvSceltaVoce> voci;
    for (const CentroCosto& c : m_catalogo)
        voci.append(BvSceltaVoce{c.id, c.nome});
    // Picking the centre already in the map writes nothing. The same test would stop a callback
    // from setValue in cambia, because the map holds the new centre by then.
    auto* scelta = new BvScelta(m_mappa.value(chiave), voci, [this, chiave](const QVariant& v) {
        if (v.toString() != m_mappa.value(chiave))
            cambia(chiave, v.toString());
    });
    scelta->setObjectName(QStringLiteral("centroFornitore"));
    scelta->setFixedWidth(240);
    h->addWidget(scelta);
    h->addWidget(new BvIconButton("close", 18, BvColors::textDim(), QStringLiteral("Dimentica questo fornitore"),
                                  [this, chiave] { dimentica(chiave); }));
    return w;
}

// The arguments are taken by value because the coroutine still needs them after the wait, when the
// caller's strings may be gone.
QCoro::Task<> DialogoFornitori::cambia(QString chiave, QString centroId)
{
    QPointer<DialogoFornitori> self(this);
    try {
        co_await CentriCostoService::instance().ricordaFornitore(chiave, nomeFornitore(chiave, m_nomi), centroId);
    } catch (const std::exception&) {
        co_return; // the row stays as it was
    }
    // The dialog may have been closed and destroyed during the wait; the service has then been
    // updated, but no member may be touched.
    if (!self)
        co_return;
    m_mappa.insert(chiave, centroId);
    m_cambiato = true;
    if (auto* r = findChild<QWidget*>(QStringLiteral("fornitore:") + chiave))
        r->findChild<BvScelta*>()->setValue(centroId);
}

QCoro::Task<> DialogoFornitori::dimentica(QString chiave)
{
    QPointer<DialogoFornitori> self(this);
    try {
        co_await CentriCostoService::instance().dimenticaFornitore(chiave);
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    m_mappa.remove(chiave);
    m_cambiato = true;
    // The row is hidden and not deleted, so the button whose click led here stays alive.
    if (auto* r = findChild<QWidget*>(QStringLiteral("fornitore:") + chiave))
        r->hide();
    layoutPanel();
}
