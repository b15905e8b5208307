#include "screens/assistente/assistente_screen.h"

#include "core/errors.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "screens/commercialista/bolla_messaggio.h"
#include "screens/commercialista/compositore.h"
#include "screens/commercialista/segui_fondo.h"
#include "services/assistente/assistente_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_spinner.h"
#include "widgets/flusso_layout.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qreal kQuotaAssistente = 0.78;
constexpr int kMassimoAssistente = 560;

} // namespace

QStringList AssistenteScreen::suggerimentiPer(const ValueMap& contesto)
{
    // The last question speaks of the user's own regime, never of one they are not in.
    const QString regime = contesto.value(u"regime").toString();
    if (regime == u"ordinario")
        return {QStringLiteral("Quanto devo mettere da parte per le tasse?"),
                QStringLiteral("Posso dedurre il telefono?"), QStringLiteral("Quando pago i contributi?"),
                QStringLiteral("Come si calcola l'IRPEF?")};
    if (regime == u"societa")
        return {QStringLiteral("Quanto devo mettere da parte per le tasse?"),
                QStringLiteral("Posso dedurre il telefono?"), QStringLiteral("Quando si versano IRES e IRAP?"),
                QStringLiteral("Come si calcolano IRES e IRAP?")};
    return {QStringLiteral("Quanto devo mettere da parte per le tasse?"), QStringLiteral("Posso dedurre il telefono?"),
            QStringLiteral("Quando pago i contributi?"), QStringLiteral("Come funziona il regime forfettario?")};
}

AssistenteScreen::AssistenteScreen(ValueMap contesto, QWidget* parent)
    : QWidget(parent), m_contesto(std::move(contesto))
{
    // Opened as a page: the conversation fills the height the chips and the field leave.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* elenco = new QWidget;
    m_righe = new QVBoxLayout(elenco);
    m_righe->setContentsMargins(16, 8, 16, 8);
    m_righe->setSpacing(8);
    m_righe->addStretch(1);
    m_scorrimento = bvScorrimento(elenco);
    m_fondo = new SeguiFondo(m_scorrimento);
    v->addWidget(m_scorrimento, 1);

    // The chips wrap to a second row rather than lose their ends.
    m_suggerimenti = new QWidget;
    m_suggerimenti->setObjectName(QStringLiteral("suggerimenti"));
    auto* bordo = new QVBoxLayout(m_suggerimenti);
    bordo->setContentsMargins(16, 4, 16, 8);
    auto* chips = new QWidget;
    auto* flusso = new FlussoLayout(chips, 8);
    for (const QString& testo : suggerimentiPer(m_contesto)) {
        auto* chip = new BvChip(BvIcon(), testo);
        BvChip::Look look = chip->look();
        look.fill = BvColors::glassFill();
        look.border = BvColors::glassBorder();
        chip->setLook(look);
        chip->setOnTap([this, testo] { invia(testo); });
        flusso->addWidget(chip);
    }
    bordo->addWidget(chips);
    v->addWidget(m_suggerimenti);

    m_compositore = new Compositore(QStringLiteral("Scrivi una domanda…"));
    connect(m_compositore, &Compositore::invia, this, [this] { invia(m_compositore->testo()); });
    v->addWidget(m_compositore);

    // Opened as a page titled "Assistente fiscale", which brings the glass background.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(pagina);

    aggiungi(Messaggio{kSaluto, false});
}

QStringList AssistenteScreen::testi() const
{
    QStringList out;
    for (const Messaggio& m : m_conversazione)
        out << m.testo;
    return out;
}

void AssistenteScreen::aggiungi(const Messaggio& m)
{
    m_conversazione.append(m);
    auto* bolla = new BollaMessaggio(m.testo, QString(), BollaMessaggio::Fondo::Tinta,
                                     m.dallUtente ? bvAlpha(BvColors::pink, 0.85) : bvAlpha(BvColors::white, 0.07),
                                     BollaMessaggio::Angolo::Nessuno);
    m_righe->insertWidget(m_righe->count() - (m_attesa ? 1 : 0), rigaBolla(bolla, m.dallUtente));
    m_suggerimenti->setVisible(m_conversazione.size() <= 1);
    limitaBolle();
}

void AssistenteScreen::impostaOccupato(bool occupato)
{
    m_occupato = occupato;
    m_compositore->pulsante()->setEnabled(!occupato);
    if (occupato && !m_attesa) {
        auto* bolla = new QWidget;
        bolla->setObjectName(QStringLiteral("bollaAttesa"));
        bolla->setStyleSheet(QStringLiteral("#bollaAttesa { background: %1; border-radius: 16px; }")
                                 .arg(bvAlpha(BvColors::white, 0.07).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(bolla);
        h->setContentsMargins(14, 10, 14, 10);
        h->addWidget(new BvSpinner(16, 2, BvColors::pink));
        m_attesa = rigaBolla(bolla, false);
        m_righe->addWidget(m_attesa);
    } else if (!occupato && m_attesa) {
        delete m_attesa;
        m_attesa = nullptr;
    }
}

void AssistenteScreen::invia(const QString& grezzo)
{
    const QString domanda = grezzo.trimmed();
    if (domanda.isEmpty() || m_occupato)
        return;
    [](QPointer<AssistenteScreen> self, QString domanda) -> QCoro::Task<> {
        const bool consenso = co_await DialogoConsensoAi::assicura(self.data());
        // Another question may have started while the consent was asked.
        if (!consenso || !self || self->m_occupato)
            co_return;
        self->aggiungi(Messaggio{domanda, true});
        self->impostaOccupato(true);
        self->m_compositore->setTesto(QString());
        self->scorriInFondo();
        QList<TurnoStorico> storico;
        for (const Messaggio& m : self->m_conversazione)
            storico.append(TurnoStorico{m.dallUtente, m.testo});
        const ValueMap contesto = self->m_contesto;
        QString risposta;
        try {
            risposta = co_await AssistenteService::instance().chiedi(contesto, domanda, storico);
        } catch (const std::exception& e) {
            risposta = QStringLiteral("Errore: ") + errorText(e);
        }
        if (!self)
            co_return;
        self->impostaOccupato(false);
        self->aggiungi(Messaggio{risposta, false});
        self->scorriInFondo();
    }(this, domanda);
}

void AssistenteScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    limitaBolle();
}

void AssistenteScreen::limitaBolle()
{
    const int larghezza = window() ? window()->width() : width();
    for (BollaMessaggio* b : m_scorrimento->widget()->findChildren<BollaMessaggio*>())
        b->limita(larghezza, kQuotaAssistente, kMassimoAssistente);
}

// After the next frame, glide to the end in 250 ms and stay there as the bubble grows.
void AssistenteScreen::scorriInFondo()
{
    QTimer::singleShot(0, this, [self = QPointer<AssistenteScreen>(this)] {
        if (self)
            self->m_fondo->vaiInFondo(true);
    });
}
