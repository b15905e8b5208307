/*
 * Lists the invoice sources and carries out the one chosen. A tap reaches scegli, which first
 * stores the choice if it has a stored value, then closes the sheet, shows the choice's message on
 * the page and starts its action, if any. The two functions of FonteFatture do the work for
 * Fatture in Cloud and can be called without the sheet. Since the sheet or the page may disappear
 * during a wait, both are held by guarded pointers and checked again afterwards.
 */
#include "screens/incassi/fonte_fatture_sheet.h"

#include "core/errors.h"
#include "screens/incassi/spesa_sheet.h"
#include "services/incassi/fic_service.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_voce.h"
#include "widgets/import_progress.h"

#include <QDebug>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

struct VoceFonte
{
    FonteFattureSheet::Scelta scelta;
    const char* icona;
    QString titolo;
    QString sotto;
    QString messaggio; // empty: the choice starts an action instead
};

// The entries must keep the order of the enum Scelta: the sheet adds its rows in this order and
// voce() finds them by the enum's number. ficSincronizza, for example, is number 3 and the fourth
// entry here.
const QList<VoceFonte>& vociFonte()
{
    using S = FonteFattureSheet::Scelta;
    static const QList<VoceFonte> v = {
        {S::commercialista, "account_balance", QStringLiteral("Tramite il mio commercialista"),
         QStringLiteral("Ha già la delega AdE: i numeri arrivano dal suo lato."),
         QStringLiteral("Impostato: importerai le fatture tramite il commercialista.")},
        {S::intermediario, "draw", QStringLiteral("Brivana come intermediario"),
         QStringLiteral("Firmi una delega precompilata: scarichiamo in automatico."),
         QStringLiteral("Ti prepareremo la delega precompilata da firmare e inviare. (in allestimento)")},
        {S::ficCollega, "cloud", QStringLiteral("Fatture in Cloud — collega"),
         QStringLiteral("Autorizzi una volta e scarichiamo le fatture in automatico."), QString()},
        {S::ficSincronizza, "sync", QStringLiteral("Fatture in Cloud — sincronizza ora"),
         QStringLiteral("Scarica subito le fatture emesse e ricevute dell’anno."), QString()},
        {S::altro, "apps", QStringLiteral("Altro gestionale"),
         QStringLiteral("Dicci quale usi e valutiamo l’integrazione."),
         QStringLiteral("Preferenza salvata. Dicci quale gestionale usi e valutiamo l’integrazione.")},
        {S::universale, "upload_file", QStringLiteral("Carica il file (universale)"),
         QStringLiteral("Funziona con qualsiasi gestionale."),
         QStringLiteral("Scegli il file della fattura da caricare…")},
    };
    return v;
}

// The reference points into the static list, so it stays valid after the sheet is gone.
const VoceFonte& voceDi(FonteFattureSheet::Scelta s)
{
    for (const VoceFonte& v : vociFonte())
        if (v.scelta == s)
            return v;
    return vociFonte().first();
}

// A message needs a page that still exists and is on screen; a page left for another one gets
// none.
bool mostrata(const QPointer<QWidget>& p)
{
    return p && p->isVisible();
}

} // namespace

FonteFattureSheet::FonteFattureSheet(QWidget* pagina, QWidget* parent) : QWidget(parent), m_pagina(pagina)
{
    setObjectName(QStringLiteral("fonteFattureSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 18, 16, 18);
    v->setSpacing(6);
    auto* titolo = new BvLabel(QStringLiteral("Come importi le fatture?"), {18, 800});
    v->addWidget(titolo);
    v->addSpacing(6);
    for (const VoceFonte& f : vociFonte()) {
        // The choice is captured by value, so the row does not depend on the loop variable.
        auto* voce = new BvVoce(BvIcon(f.icona), f.titolo, f.sotto, [this, s = f.scelta] { scegli(s); });
        voce->setObjectName(QStringLiteral("fonte:") + f.titolo);
        m_voci << voce;
        v->addWidget(voce);
    }
}

FonteFattureSheet* FonteFattureSheet::apri(QWidget* pagina)
{
    auto* form = new FonteFattureSheet(pagina);
    auto* sheet = new BvSheet(pagina, form);
    sheet->setMaxHeightFraction(0.92);
    // scegli closes the sheet through this pointer; a form without one skips that step.
    form->m_sheet = sheet;
    sheet->open();
    return form;
}

BvVoce* FonteFattureSheet::voce(Scelta s) const
{
    // QList::value gives null when the number is out of range, where at() would assert.
    return m_voci.value(int(s));
}

// These strings are what gets stored, so changing one changes the meaning of choices already
// saved. An empty result makes scegli skip the write.
QString FonteFattureSheet::valore(Scelta s)
{
    switch (s) {
    case Scelta::commercialista:
        return QStringLiteral("commercialista");
    case Scelta::intermediario:
        return QStringLiteral("intermediario");
    case Scelta::ficCollega:
        return QStringLiteral("fattureincloud");
    case Scelta::altro:
        return QStringLiteral("altro");
    case Scelta::universale:
        return QStringLiteral("universale");
    case Scelta::ficSincronizza:
        break;
    }
    return QString();
}

// The order matters: the write comes first, so that a failure leaves the sheet open for another
// try, and the message and action come only after the sheet has closed. For ficCollega this means
// "fattureincloud" is stored before the link is attempted.
QCoro::Task<> FonteFattureSheet::scegli(Scelta s)
{
    // Further taps are ignored while a choice is being stored, or two writes could overlap.
    if (m_inCorso)
        co_return;
    QPointer<FonteFattureSheet> self(this);
    // A copy in the coroutine: m_pagina cannot be read once the sheet is destroyed.
    const QPointer<QWidget> pagina = m_pagina;
    const QString valore = FonteFattureSheet::valore(s);
    if (!valore.isEmpty()) {
        m_inCorso = true;
        try {
            co_await FicService::instance().salvaFonteFatture(valore);
        } catch (const std::exception& e) {
            // The stored choice is still the old one: the sheet stays open and says so.
            qWarning().noquote() << "[incassi] scelta della fonte fatture non salvata:" << errorText(e);
            if (self) {
                m_inCorso = false;
                if (mostrata(pagina))
                    BvSnack::show(pagina, QStringLiteral("Errore: ") + errorText(e));
            }
            co_return;
        }
        // With the sheet destroyed during the write, the choice is stored but neither its message
        // nor its action follows.
        if (!self)
            co_return;
        m_inCorso = false;
    }
    if (m_sheet)
        m_sheet->done(1);
    if (!mostrata(pagina))
        co_return;
    // From here on only locals and static data are used, so closing the sheet cannot pull anything
    // away.
    const QString messaggio = voceDi(s).messaggio;
    if (!messaggio.isEmpty())
        BvSnack::show(pagina, messaggio);
    // universale has both a message and an action; commercialista, intermediario and altro end
    // with their message.
    if (s == Scelta::universale)
        ImportIncassi::importaFattura(pagina);
    else if (s == Scelta::ficCollega)
        FonteFatture::collegaFic(pagina);
    else if (s == Scelta::ficSincronizza)
        FonteFatture::sincronizzaFic(pagina);
}

namespace FonteFatture {

QCoro::Task<> collegaFic(QPointer<QWidget> pagina)
{
    // The error is kept as text so that success and failure pass the same check on the page. The
    // link itself is attempted without looking at the page.
    QString errore;
    try {
        co_await FicService::instance().collega();
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!mostrata(pagina))
        co_return;
    if (errore.isEmpty())
        BvSnack::show(pagina,
                      QStringLiteral("Autorizza Brivana nella pagina di Fatture in Cloud, poi torna qui e premi "
                                     "\"Sincronizza ora\"."),
                      4s);
    else
        BvSnack::show(pagina, QStringLiteral("Collegamento non riuscito: ") + errore);
}

QCoro::Task<> sincronizzaFic(QPointer<QWidget> pagina)
{
    // The progress display needs a page, so without one the import does not start.
    if (!pagina)
        co_return;
    const QStringList passi = {QStringLiteral("Collego il tuo account…"), QStringLiteral("Scarico le fatture…"),
                               QStringLiteral("Aggiorno IVA e incassi…")};
    const QString titolo = QStringLiteral("Sincronizzo Fatture in Cloud");
    const std::function<QCoro::Task<std::pair<int, int>>()> lavoro = [] {
        return FicService::instance().sincronizza();
    };
    const ImportOutcome<std::pair<int, int>> esito = co_await ImportProgress::run<std::pair<int, int>>(pagina, titolo,
                                                                                                       passi, lavoro);
    if (!mostrata(pagina))
        co_return;
    // The pair holds issued invoices first, received ones second: (12, 30) reads "Sincronizzate 12
    // fatture emesse e 30 ricevute."
    if (esito.value) {
        BvSnack::show(pagina, QStringLiteral("Sincronizzate ") + QString::number(esito.value->first) +
                                  QStringLiteral(" fatture emesse e ") + QString::number(esito.value->second) +
                                  QStringLiteral(" ricevute."));
        co_return;
    }
    bool nonCollegato = false;
    try {
        // The outcome carries the failure as an exception pointer, and rethrowing it is the way to
        // look at its type. It must not be null here. An exception not derived from std::exception
        // leaves nonCollegato false and gets the general message.
        std::rethrow_exception(esito.error);
    } catch (const std::exception& e) {
        nonCollegato = FicService::nonCollegato(e);
    } catch (...) {}
    if (nonCollegato)
        BvSnack::show(pagina, QStringLiteral("Prima collega Fatture in Cloud (opzione \"collega\")."));
    else
        BvSnack::show(pagina, QStringLiteral("Sincronizzazione non riuscita: ") + esito.errorText());
}

} // namespace FonteFatture
