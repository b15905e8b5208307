/*
 * Shows the analysis of one year and keeps it in step with the chosen year, tab and options.
 * Choosing a year or refreshing goes through _reload, which shows the spinner and starts segui;
 * when the data arrive, segui stores them and calls ricostruisci, which builds just the selected
 * tab. Changing the tab, the overdue mode or the starting balance calls ricostruisci on the stored
 * data, with no new computation. Tab bodies are replaced at each rebuild, so what must outlive one
 * is held in the screen's own fields. Both coroutines can resume after the screen is gone and
 * therefore reach it through a QPointer.
 */
#include "screens/situazione/situazione_screen.h"

#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "screens/situazione/situazione_elenchi.h"
#include "screens/situazione/situazione_geografica.h"
#include "screens/situazione/situazione_previsioni.h"
#include "screens/situazione/situazione_riepilogo.h"
#include "services/situazione/situazione_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_header.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_spinner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct VoceTabSit
{
    const char* etichetta;
    const char* icona;
};

// The position is the tab number, so the order must match the cases in _tabContent. kTab must
// equal the number of entries: a larger one would leave null labels at the end.
constexpr VoceTabSit kTabSit[SituazioneScreen::kTab] = {
    {"Riepilogo", "speed"},
    {"Trimestrale", "bar_chart"},
    {"Previsioni", "show_chart"},
    {"Geografica", "public"},
    {"Prodotti", "inventory_2"},
    {"Clienti / Fornitori", "people"},
    {"Crediti / Debiti", "swap_horiz"},
};

QDate oggiSit()
{
    // Converted to local time before the date is taken, so that near midnight the day, and at New
    // Year the starting year, are the user's own.
    return Platform::clock().now().toLocalTime().date();
}

} // namespace

SituazioneScreen::SituazioneScreen(QWidget* parent)
    : GlassBackground(nullptr, parent), m_anno(oggiSit().year()), m_anni{m_anno}
{
    setObjectName(QStringLiteral("situazioneScreen"));
    auto* pagina = new QWidget;
    m_colonna = new QVBoxLayout(pagina);
    m_colonna->setContentsMargins(0, 0, 0, 0);
    m_colonna->setSpacing(0);
    // With the year held the years are known at once: the header is made once, with them.
    chiediAnni();
    _header();
    m_colonna->addWidget(_tabBar());

    // The order of the addWidget calls on this stack fixes the page numbers used by ricostruisci:
    // 0 waiting, 1 error, 2 content.
    m_pagine = new QStackedWidget;
    auto* attesa = new QWidget;
    auto* colAttesa = new QVBoxLayout(attesa);
    colAttesa->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);
    m_pagine->addWidget(attesa);
    m_testoErrore = new BvLabel(QString(), {14, 600, BvColors::red});
    m_testoErrore->setObjectName(QStringLiteral("erroreSituazione"));
    m_testoErrore->setAlignment(Qt::AlignCenter);
    m_testoErrore->setWordWrap(true);
    auto* errore = new QWidget;
    auto* colErrore = new QVBoxLayout(errore);
    colErrore->setContentsMargins(24, 0, 24, 0);
    colErrore->addWidget(m_testoErrore, 0, Qt::AlignCenter);
    m_pagine->addWidget(errore);
    m_scorri = bvScorrimento(nullptr);
    m_pagine->addWidget(m_scorri);
    m_colonna->addWidget(m_pagine, 1);
    setChild(pagina);

    // Read before the first _reload: if the data are ready at once, the body is built inside that
    // call and needs the balance already set. With nothing stored it stays 0.
    if (const std::optional<double> saldo = Platform::preferences().getDouble(kChiaveSaldo))
        m_saldoIniziale = *saldo;
    _reload();
}

SituazionePrevisioni* SituazioneScreen::previsioni() const
{
    // Null when another tab is selected, and also while waiting or after a failure, since
    // qobject_cast passes a null m_corpo through.
    return qobject_cast<SituazionePrevisioni*>(m_corpo);
}

void SituazioneScreen::_header()
{
    QList<BvSceltaVoce> voci;
    for (int a : m_anni)
        voci.append(BvSceltaVoce{a, QStringLiteral("Anno ") + QString::number(a)});
    const int mostrato = m_anni.contains(m_anno) ? m_anno : m_anni.value(0, m_anno);
    m_scelta = new BvScelta(mostrato, voci, [this](const QVariant& v) {
        // The picker is rebuilt with the header: leave its signal first.
        const int anno = v.toInt();
        // With this as the context object, the pending change is dropped if the screen is
        // destroyed first.
        QTimer::singleShot(0, this, [this, anno] {
            m_anno = anno;
            _header();
            _reload();
        });
    });
    m_scelta->setObjectName(QStringLiteral("sceltaAnno"));
    m_aggiorna = new BvIconButton("refresh", 22, BvColors::white, QStringLiteral("Aggiorna"), [this] {
        SituazioneService::instance().rileggi();
        _reload();
    });
    m_aggiorna->setObjectName(QStringLiteral("aggiornaSituazione"));
    auto* azioni = new QWidget;
    auto* riga = new QHBoxLayout(azioni);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(8);
    riga->addWidget(m_scelta);
    riga->addWidget(m_aggiorna);
    auto* header = new BvHeader(QStringLiteral("Andamento"), QStringLiteral("Situazione"),
                                QStringLiteral("Anno di competenza ") + QString::number(m_anno) +
                                    QStringLiteral(" · fatturato, costi e IVA"),
                                {azioni});
    header->setContentsMargins(24, 16, 24, 4);
    // replaceWidget puts the new header in the old one's place and returns the old layout item,
    // which the caller must delete. The old widget is hidden at once because deleteLater removes
    // it only when control is back in the event loop.
    if (m_header) {
        delete m_colonna->replaceWidget(m_header, header);
        m_header->hide();
        m_header->deleteLater();
    } else {
        m_colonna->addWidget(header);
    }
    m_header = header;
}

QWidget* SituazioneScreen::_tabBar()
{
    QScrollArea* scorri = bvScorrimento(nullptr, Qt::Horizontal);
    scorri->setObjectName(QStringLiteral("barraTab"));
    scorri->setFixedHeight(52);
    auto* riga = new QWidget;
    riga->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(riga);
    layout->setContentsMargins(24, 6, 24, 6);
    layout->setSpacing(8);
    for (int i = 0; i < kTab; ++i) {
        auto* chip = new BvInterruttore(
            QString::fromUtf8(kTabSit[i].etichetta), i == m_tab,
            [this, i] {
                m_tab = i;
                // Every chip is set, not just the pressed one, so the row agrees with m_tab
                // whatever state the press left behind.
                for (int k = 0; k < m_chip.size(); ++k)
                    m_chip.at(k)->setOn(k == m_tab);
                // While a computation is running this just shows the spinner again; m_tab is
                // remembered and used when the data arrive.
                ricostruisci();
            },
            BvIcon(kTabSit[i].icona));
        chip->setObjectName(QStringLiteral("tab%1").arg(i));
        // Whole labels: when the tabs do not fit the bar scrolls sideways instead of cutting them.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_chip.append(chip);
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    scorri->setWidget(riga);
    return scorri;
}

void SituazioneScreen::_reload()
{
    // Makes every earlier computation stale. If one year is asked for as generation 2 and another
    // as 3 before the first answers, the result of 2 no longer matches and is dropped, whichever
    // finishes first.
    ++m_generazione;
    m_fase = Fase::attesa;
    ricostruisci();
    segui(m_generazione, m_anno);
}

QCoro::Task<> SituazioneScreen::segui(int generazione, int anno)
{
    QPointer<SituazioneScreen> self(this);
    std::optional<SituazioneData> dati;
    QString errore;
    try {
        // From here on the screen is reached only through self, because it may have been destroyed
        // during the wait; generazione and anno are the coroutine's own copies.
        dati = co_await SituazioneService::instance().leggi(anno);
    } catch (const std::exception& e) {
        errore = errorText(e);
    } catch (...) {
        errore = errorText(std::current_exception());
    }
    // A later reload replaced this computation: its result is never shown.
    if (!self || generazione != self->m_generazione)
        co_return;
    // dati is empty when the read threw. A failure leaves m_dati as it was, and the phase keeps
    // those older figures from being shown.
    if (dati) {
        self->m_dati = std::move(*dati);
        self->m_fase = Fase::pronta;
    } else {
        qWarning().noquote() << "[situazione] analisi dell'anno" << anno << "non calcolata:" << errore;
        self->m_errore = errore;
        self->m_fase = Fase::errore;
    }
    // Phase and data are set first because ricostruisci reads both. The signal comes last, so a
    // listener finds the new page already in place.
    self->ricostruisci();
    Q_EMIT self->mostrata();
}

QCoro::Task<> SituazioneScreen::chiediAnni()
{
    QPointer<SituazioneScreen> self(this);
    QList<int> anni = co_await SituazioneService::instance().anniDisponibili();
    // The same years: the header, picker and all, stays as it was made.
    if (!self || anni.isEmpty() || anni == self->m_anni)
        co_return;
    self->m_anni = std::move(anni);
    // With no header yet, the answer came during the constructor's own call and storing the years
    // is enough, as _header runs next. A later answer replaces the header already on screen.
    if (self->m_header)
        self->_header();
}

void SituazioneScreen::ricostruisci()
{
    // m_corpo is cleared although the old body still sits in the hidden scroll page, so corpo()
    // does not hand out figures from before the reload.
    if (m_fase == Fase::attesa) {
        m_pagine->setCurrentIndex(0);
        m_corpo = nullptr;
        return;
    }
    if (m_fase == Fase::errore) {
        m_testoErrore->setText(QStringLiteral("Errore: ") + m_errore);
        m_pagine->setCurrentIndex(1);
        m_corpo = nullptr;
        return;
    }
    // Taken before the old body goes and put back at the end, so that changing an option does not
    // send the reader to the top. setValue clamps it to the bar's range.
    const int scorso = m_scorri->verticalScrollBar()->value();
    auto* contenitore = new QWidget;
    contenitore->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(contenitore);
    col->setContentsMargins(24, 8, 24, 40);
    m_corpo = _tabContent(m_dati);
    if (m_corpo)
        col->addWidget(m_corpo);
    col->addStretch(1);
    // takeWidget hands ownership back, so the old body has to be deleted here. Left in place, it
    // would be destroyed on the spot by setWidget.
    if (QWidget* vecchio = m_scorri->takeWidget()) {
        vecchio->hide();
        vecchio->deleteLater();
    }
    m_scorri->setWidget(contenitore);
    m_pagine->setCurrentIndex(2);
    m_scorri->verticalScrollBar()->setValue(scorso);
}

QWidget* SituazioneScreen::_tabContent(const SituazioneData& d)
{
    switch (m_tab) {
    case 0:
        return SituazioneRiepilogo::riepilogo(d);
    case 1:
        return SituazioneRiepilogo::trimestrale(d, m_anno);
    case 2: {
        SituazionePrevisioni::Azioni azioni;
        // Both callbacks start inside the body that ricostruisci replaces, so the work waits for
        // the event loop and the calling widget can finish first.
        azioni.modo = [this](int modo) {
            QTimer::singleShot(0, this, [this, modo] {
                m_modoScadute = modo;
                ricostruisci();
            });
        };
        azioni.salvaSaldo = [this](const QString& testo) {
            QTimer::singleShot(0, this, [this, testo] { _salvaSaldo(testo); });
        };
        return new SituazionePrevisioni(d, m_modoScadute, m_saldoIniziale, oggiSit(), azioni);
    }
    case 3:
        return SituazioneGeografica::geografica(d);
    case 4:
        return SituazioneElenchi::prodotti(d);
    case 5:
        return SituazioneElenchi::clientiFornitori(d);
    case 6:
        return SituazioneElenchi::creditiDebiti(d, oggiSit());
    default:
        return nullptr;
    }
}

void SituazioneScreen::_salvaSaldo(const QString& testo)
{
    // Shown at once; the store follows, and a failed write leaves the shown value as it is.
    m_saldoIniziale = SituazionePrevisioni::leggiSaldo(testo);
    // The rebuild passes the new balance to the forecast and to the field, which then shows it in
    // its own format: 1234,50 for 1234.5.
    ricostruisci();
    Platform::preferences().setDouble(kChiaveSaldo, m_saldoIniziale);
}
