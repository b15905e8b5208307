#include "screens/assistente/dialogo_consenso_ai.h"

#include "config/app_links.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "services/assistente/ai_consent_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A scrolling area as tall as its content asks, so the dialog grows to fit
// and scrolls only when the window is too short. It has no layout of its own:
// a layout would answer for its height, and a scroll area asks for none.
class ContenutoScorrevole : public QWidget
{
public:
    explicit ContenutoScorrevole(QWidget* content) : m_content(content), m_area(bvScorrimento(content))
    {
        m_area->setParent(this);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        return m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    }
    QSize sizeHint() const override { return {440, heightForWidth(440)}; }
    QSize minimumSizeHint() const override { return {120, 60}; }

protected:
    void resizeEvent(QResizeEvent*) override { m_area->setGeometry(rect()); }

private:
    QWidget* m_content;
    QScrollArea* m_area;
};

BvLabel* paragrafo(const QString& text, const BvTextStyle& style)
{
    auto* l = new BvLabel(text, style);
    l->setWordWrap(true);
    return l;
}

// One labelled paragraph: the label in bold over its text.
QWidget* riga(const QString& etichetta, const QString& testo)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(paragrafo(etichetta, {13, 700}));
    col->addWidget(paragrafo(testo, {13, 400, BvColors::textDim(), 1.45}));
    return w;
}

} // namespace

DialogoConsensoAi::DialogoConsensoAi(QWidget* context)
    : BvDialog(context, QStringLiteral("Elaborazione con intelligenza artificiale"))
{
    setObjectName(QStringLiteral("consensoAiDialog"));
    setBarrierDismissible(false);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 6, 0);
    col->setSpacing(14);
    col->addWidget(
        paragrafo(QStringLiteral("Per leggere i tuoi documenti e rispondere alle tue domande, Brivana invia i "
                                 "dati necessari a un servizio di intelligenza artificiale di terze parti."),
                  {13.5, 400, BvColors::textDim(), 1.45}));
    col->addWidget(
        riga(QStringLiteral("Cosa viene inviato"),
             QStringLiteral("il testo o l'immagine del documento che carichi (fattura, scontrino, bilancio), "
                            "la tua domanda e i dati fiscali del tuo profilo necessari alla risposta.")));
    col->addWidget(riga(QStringLiteral("A chi"),
                        QStringLiteral("Google Cloud (Vertex AI / Gemini), che elabora i dati solo per restituirti il "
                                       "risultato e non li usa per addestrare i modelli.")));
    col->addWidget(riga(QStringLiteral("Perché"),
                        QStringLiteral("estrarre importi e date dai documenti e fornirti le risposte dell'assistente "
                                       "fiscale.")));
    col->addWidget(paragrafo(QStringLiteral("I dati non vengono condivisi per pubblicità. Puoi revocare il consenso da "
                                            "Profilo. Dettagli nella Privacy Policy."),
                             {12, 400, BvColors::textMut(), 1.4}));
    m_privacy = BvButtons::text(QStringLiteral("Leggi la Privacy Policy"));
    // There is no browser view inside the application on the desktop: the system's opens the page.
    connect(m_privacy, &QPushButton::clicked, this,
            [] { Platform::urlLauncher().open(QUrl(AppLinks::current().privacyPolicy)); });
    col->addWidget(m_privacy, 0, Qt::AlignLeft);
    setContent(new ContenutoScorrevole(body));

    m_annulla = addAction(QStringLiteral("Annulla"), 0);
    m_accetta = addAction(QStringLiteral("Accetto e continuo"), 1);
    // The answer that lets the feature run is the filled button.
    m_accetta->setProperty("bvStile", QVariant());
    m_accetta->style()->unpolish(m_accetta);
    m_accetta->style()->polish(m_accetta);
}

QCoro::Task<std::optional<bool>> DialogoConsensoAi::chiedi(QWidget* contesto)
{
    auto* dialog = new DialogoConsensoAi(contesto);
    const int r = co_await dialog->exec();
    if (r == kDismissed)
        co_return std::nullopt;
    co_return r == 1;
}

QCoro::Task<bool> DialogoConsensoAi::assicura(QWidget* contesto)
{
    const QPointer<QWidget> schermo(contesto);
    return AiConsentService::instance().assicuraConsenso([schermo] { return chiediSeMostrato(schermo); });
}

QCoro::Task<std::optional<bool>> DialogoConsensoAi::chiediSeMostrato(QPointer<QWidget> contesto)
{
    if (!contesto || !contesto->isVisible())
        co_return std::nullopt;
    co_return co_await chiedi(contesto);
}
