/*
 * Prompts for the cost centre of newly arrived items and stores the answers. The free coroutine
 * reads the new items and the catalogue, runs the dialog, then records the check. Inside the
 * dialog the choices live in m_scelte, keyed by item id: the constructor fills them with
 * proposals, the drop-downs overwrite them, ricarica() brings them in line with stored data and
 * assegna() saves them. Rows are rebuilt from these members, and aggiorna() has to follow a change
 * of choice or of the saving flag so that the buttons agree.
 */
#include "screens/centri_costo/avviso_voci_nuove.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/models/data_ignota.h"
#include "screens/centri_costo/nome_voce_apribile.h"
#include "services/centri_costo/centri_costo_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"

#include <QDebug>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString dataVoceNuova(const QDateTime& d)
{
    return eDataIgnota(d) ? QStringLiteral("\u2014") : ItalianFormat::data(d.date());
}

} // namespace

QCoro::Task<> mostraAvvisoVociNuove(QWidget* contesto)
{
    QPointer<QWidget> ctx(contesto);
    CentriCostoService& s = CentriCostoService::instance();
    QList<VoceDaClassificare> nuove;
    QList<CentroCosto> catalogo;
    try {
        nuove = co_await s.nuoveDaSegnalare();
        // With nothing new, or when a read fails below, the coroutine ends before
        // segnaVerificato(), so the last look is not moved by a prompt nobody saw.
        if (nuove.isEmpty())
            co_return;
        catalogo = co_await s.catalogo();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[centri di costo] voci nuove non lette, nessun avviso:" << e.what();
        co_return;
    }
    // The parent may have been destroyed while the two reads were awaited.
    if (!ctx)
        co_return;
    auto* d = new AvvisoVociNuove(ctx, nuove, catalogo);
    co_await d->exec();
    // Runs whatever exec() returned, so postponing counts as having looked. A failure here is only
    // logged.
    try {
        co_await s.segnaVerificato();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[centri di costo] ultima verifica non salvata:" << e.what();
    }
}

// The title can still read voci.size() because the base is initialised before m_voci takes the
// list by move.
AvvisoVociNuove::AvvisoVociNuove(QWidget* contesto, QList<VoceDaClassificare> voci, QList<CentroCosto> catalogo)
    : BvDialog(contesto,
               voci.size() == 1
                   ? QStringLiteral("È arrivata una nuova fattura")
                   : QStringLiteral("Sono arrivate ") + QString::number(voci.size()) + QStringLiteral(" nuove voci"),
               QStringLiteral(
                   "Conviene attribuirle subito a un centro di costo: a fine anno saprai dove sono finiti i "
                   "soldi senza dover ricostruire niente. Dove ho riconosciuto il fornitore ho già proposto il "
                   "centro. Tocca il nome per aprire la fattura, vedere l'originale e segnare se è pagata."))
    , m_voci(std::move(voci))
    , m_catalogo(std::move(catalogo))
{
    setObjectName(QStringLiteral("avvisoVociNuove"));
    for (const VoceDaClassificare& v : m_voci) {
        const std::optional<PropostaCentro> p = CentriCostoService::instance().proponiPerVoce(v, m_catalogo);
        // An item without a proposal gets an explicit nullopt: its drop-down shows the placeholder
        // and conProposta() leaves it out.
        m_scelte.insert(v.id, p ? std::optional<QString>(p->centro.id) : std::nullopt);
    }
    auto* contenuto = new QWidget;
    m_elenco = new QVBoxLayout(contenuto);
    m_elenco->setContentsMargins(0, 0, 0, 0);
    m_elenco->setSpacing(8);
    QScrollArea* scorri = bvScorrimento(contenuto);
    scorri->setMinimumWidth(580);
    // About 72 pixels a row up to a ceiling of 360: two items ask for 152, four for 296, five
    // would need 368 and get 360, and the rest scrolls.
    scorri->setMinimumHeight(std::min<int>(360, 72 * int(m_voci.size()) + 8));
    setContent(scorri);
    m_piuTardi = addAction(QStringLiteral("Più tardi"), kDismissed);
    m_assegna = addAction(QString(), kDismissed);
    m_assegna->setObjectName(QStringLiteral("assegnaVoci"));
    // Drops what addAction() connected from this button to the dialog, so that a click starts the
    // saving instead of closing at once. It has to come before the connect below, which has the
    // same receiver and would be removed too.
    disconnect(m_assegna, &QPushButton::clicked, this, nullptr);
    connect(m_assegna, &QPushButton::clicked, this, [this] { assegna(); });
    righe();
    aggiorna();
}

QRect AvvisoVociNuove::panelGeometry() const
{
    // Each row holds a name, its figures and a drop-down of the centres: wider than a
    // question dialog, so that none of them is cut while the window has the room.
    constexpr int kLarghezza = 760;
    // Leaves 40 pixels on either side: a window 1000 wide gives 920 of room and a 760 panel, one
    // 600 wide gives a 520 panel. The max keeps a tiny window from producing a negative width.
    const int room = std::max(0, width() - 2 * 40);
    const int w = std::min(room, kLarghezza);
    // The height follows the width just chosen because wrapped text grows as the panel narrows.
    // The size hint stands in when the layout reports no height for width.
    const int h = std::min(panel()->heightForWidth(w) > 0 ? panel()->heightForWidth(w) : panel()->sizeHint().height(),
                           std::max(0, height() - 2 * 24));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

// Counts the items that assegna() would save, whether the centre was proposed or picked by hand.
int AvvisoVociNuove::conProposta() const
{
    int n = 0;
    for (const VoceDaClassificare& v : m_voci) {
        const std::optional<QString> c = m_scelte.value(v.id);
        if (c && !c->isEmpty())
            ++n;
    }
    return n;
}

void AvvisoVociNuove::aggiorna()
{
    const int n = conProposta();
    m_assegna->setText(m_salvataggio ? QStringLiteral("Salvo…")
                                     : QStringLiteral("Assegna ") + QString::number(n) +
                                           (n == 1 ? QStringLiteral(" voce") : QStringLiteral(" voci")));
    m_assegna->setEnabled(!m_salvataggio && n > 0);
    m_piuTardi->setEnabled(!m_salvataggio);
}

void AvvisoVociNuove::righe()
{
    while (QLayoutItem* it = m_elenco->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so both are released here; the
        // closing stretch has no widget. The row goes later because ricarica() is started from a
        // callback that a row holds.
        if (it->widget())
            it->widget()->deleteLater();
        delete it;
    }
    for (const VoceDaClassificare& v : m_voci)
        m_elenco->addWidget(riga(v));
    m_elenco->addStretch(1);
}

QWidget* AvvisoVociNuove::riga(const VoceDaClassificare& voce)
{
    // Worked out afresh for the strip and the "ho letto" text, which therefore show what was
    // recognised and not what the user picked.
    const std::optional<PropostaCentro> p = CentriCostoService::instance().proponiPerVoce(voce, m_catalogo);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("voceNuova:") + voce.id);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    auto* segno = new QWidget;
    segno->setFixedWidth(4);
    segno->setAutoFillBackground(true);
    segno->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg((p ? BvColors::green : BvColors::amber).name()));
    h->addWidget(segno);
    h->addWidget(new BvLabel(dataVoceNuova(voce.data), {13, 500, BvColors::textDim()}));
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    // The name's callback may run after the dialog is gone, so it holds a guarded pointer.
    QPointer<AvvisoVociNuove> self(this);
    testi->addWidget(
        new NomeVoceApribile(voce, voce.controparte.isEmpty() ? voce.descrizione : voce.controparte, 14, [self] {
            if (self)
                self->ricarica();
        }));
    QString sotto = TipoVoceX::etichetta(voce.tipo) + QStringLiteral(" · ") + euro2(voce.importo);
    if (voce.tipo == TipoVoce::fatturaPassiva)
        sotto += QStringLiteral(" · ") + (voce.pagata ? QStringLiteral("Pagata") : QStringLiteral("Da pagare"));
    if (p)
        sotto += QStringLiteral(" · ho letto «") + p->motivo + QStringLiteral("»");
    auto* l = new BvLabel(sotto, {12, 500, BvColors::textMut()});
    // The figures and what was read take a second line rather than lose their end.
    l->setWordWrap(true);
    testi->addWidget(l);
    h->addLayout(testi, 1);
    QList<BvSceltaVoce> centri;
    for (const CentroCosto& c : m_catalogo)
        centri.append(BvSceltaVoce{c.id, c.nome});
    const std::optional<QString> scelta = m_scelte.value(voce.id);
    auto* scelta_ = new BvScelta(scelta.value_or(QString()), centri, {});
    // The lambda keeps its own copy of the id, since voce refers to an element of m_voci that
    // ricarica() overwrites.
    const QString id = voce.id;
    scelta_->setObjectName(QStringLiteral("sceltaCentro:") + id);
    if (!scelta)
        scelta_->combo()->setPlaceholderText(QStringLiteral("Scegli un centro"));
    // The choice is set here: the scelta only reports the entry tapped.
    QObject::connect(scelta_->combo(), &QComboBox::activated, this, [this, scelta_, id](int i) {
        // The entries were appended in catalogue order, so the combo index is also the index in
        // m_catalogo.
        if (i < 0 || i >= m_catalogo.size())
            return;
        const QString centro = m_catalogo.at(i).id;
        m_scelte[id] = centro;
        // Marks the choice as the user's own, which stops ricarica() from replacing it with the
        // stored centre.
        m_toccate.insert(id);
        scelta_->setValue(centro);
        aggiorna();
    });
    scelta_->setFixedWidth(240);
    h->addWidget(scelta_);
    return w;
}

QCoro::Task<> AvvisoVociNuove::assegna()
{
    if (m_salvataggio)
        co_return;
    QPointer<AvvisoVociNuove> self(this);
    m_salvataggio = true;
    aggiorna();
    // The loop works on copies held by the coroutine, so it carries on with the remaining items
    // even if the dialog is destroyed during a save.
    const QList<VoceDaClassificare> voci = m_voci;
    const QHash<QString, std::optional<QString>> scelte = m_scelte;
    QWidget* contesto = parentWidget();
    QPointer<QWidget> ctx(contesto);
    int n = 0;
    for (const VoceDaClassificare& v : voci) {
        const std::optional<QString> c = scelte.value(v.id);
        if (!c || c->isEmpty())
            continue;
        // Caught item by item: one failed save is logged and left out of n, and the following ones
        // are still tried.
        try {
            co_await CentriCostoService::instance().assegnaEImpara(v, *c, voci);
            ++n;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[centri di costo] voce" << v.id << "non attribuita:" << e.what();
        }
    }
    if (!self)
        co_return;
    // Ends the exec() awaited in mostraAvvisoVociNuove(). The message then goes on the parent,
    // checked separately because it can disappear on its own.
    done(1);
    if (ctx)
        BvSnack::show(ctx, QStringLiteral("Attribuite ") + QString::number(n) +
                               QStringLiteral(" voci a un centro di costo."));
}

QCoro::Task<> AvvisoVociNuove::ricarica()
{
    QPointer<AvvisoVociNuove> self(this);
    QList<VoceDaClassificare> fresche;
    try {
        fresche = co_await CentriCostoService::instance().voci();
    } catch (const std::exception&) {
        co_return;
    }
    // The dialog may have been closed or destroyed during the read, and its rows must not be
    // rebuilt then.
    if (!self || isFinished())
        co_return;
    for (VoceDaClassificare& v : m_voci) {
        for (const VoceDaClassificare& f : fresche) {
            if (f.id != v.id)
                continue;
            // Matching by id refreshes the items already listed, for example one just marked as
            // paid. Items missing from the new read keep their old data, and newly arrived ones
            // are not added.
            v = f;
            // A centre stored meanwhile replaces the proposal, but not a choice made in the
            // drop-down.
            if (f.assegnata() && !m_toccate.contains(f.id))
                m_scelte[f.id] = f.centroCostoId;
            break;
        }
    }
    righe();
    aggiorna();
}
