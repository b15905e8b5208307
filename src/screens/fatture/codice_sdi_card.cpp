#include "screens/fatture/codice_sdi_card.h"

#include "config/app_links.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

BvLabel* testo(const QString& t, const BvTextStyle& stile)
{
    auto* l = new BvLabel(t, stile);
    l->setWordWrap(true);
    return l;
}

// The code box: one tap target over its whole area.
class BoxCodice : public BvTappable
{
public:
    BoxCodice()
    {
        setObjectName(QStringLiteral("boxCodiceSdi"));
        setInkRadius(12);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(new BvLabel(QStringLiteral("Il tuo codice destinatario"), {11.5, 400, BvColors::textMut()}));
        col->addWidget(new BvLabel(CodiceSdiCard::kCodice, {24, 900, BvColors::white, 0, 3}));
        row->addLayout(col, 1);
        row->addWidget(new BvIconView("content_copy", 20, BvColors::pink), 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(bvAlpha(BvColors::pink, 0.35), 1));
        p.setBrush(bvAlpha(BvColors::pink, 0.10));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintInk(p);
    }
};

// The number of a step in its 22-px circle.
class NumeroPasso : public QWidget
{
public:
    explicit NumeroPasso(int n) : m_n(n) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::pink, 0.18));
        p.drawEllipse(rect());
        p.setPen(BvColors::white);
        p.setFont(bvFont(12, 800));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};

QWidget* passo(int n, const QString& t)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(10);
    row->addWidget(new NumeroPasso(n), 0, Qt::AlignTop);
    row->addWidget(testo(t, {13, 400, BvColors::white, 1.4}), 1);
    return w;
}

QWidget* consiglio()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("consiglioSdi"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#consiglioSdi { background: %1; border-radius: 10px; }")
                         .arg(bvAlpha(BvColors::surfaceHigh, 0.5).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new BvIconView("lightbulb", 18, BvColors::textMut()), 0, Qt::AlignTop);
    row->addWidget(testo(QStringLiteral("Questa registrazione ha la precedenza su quello che il fornitore scrive nella "
                                        "singola fattura: una volta fatta, ti arriva tutto qui anche se in rubrica ha "
                                        "ancora il tuo vecchio indirizzo."),
                         {12, 400, BvColors::textMut(), 1.35}),
                   1);
    return w;
}

} // namespace

CodiceSdiCard::CodiceSdiCard(QWidget* parent)
    : GlassCard(nullptr, QMargins(16, 16, 16, 16), BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("codiceSdiCard"));
    QVBoxLayout* col = contentLayout();

    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    testa->addWidget(new BvIconView("move_to_inbox", 22, BvColors::pink));
    auto* titolo = testo(QStringLiteral("Ricevi qui le fatture dei tuoi fornitori"), {15, 800});
    testa->addWidget(titolo, 1);
    col->addLayout(testa);
    col->addSpacing(8);
    col->addWidget(testo(QStringLiteral("Serve una registrazione sola, una volta per tutte, sul portale dell'Agenzia "
                                        "delle Entrate. Da quel momento le fatture che ti mandano i fornitori arrivano "
                                        "automaticamente in Brivana."),
                         {13, 400, BvColors::textDim(), 1.4}));
    col->addSpacing(14);
    auto* box = new BoxCodice;
    box->setOnTap([this] { copia(); });
    m_box = box;
    col->addWidget(box);
    col->addSpacing(16);

    col->addWidget(passo(1, QStringLiteral("Entra sul portale Fatture e Corrispettivi dell'Agenzia delle Entrate con "
                                           "SPID, CIE o le credenziali Entratel.")));
    col->addWidget(passo(2, QStringLiteral("Apri \"Fatturazione elettronica\" e scegli \"Registrazione dell'indirizzo "
                                           "telematico dove ricevere tutte le fatture elettroniche\".")));
    col->addWidget(
        passo(3, QStringLiteral("Nel campo Codice Destinatario scrivi ") + kCodice + QStringLiteral(" e conferma.")));
    col->addWidget(passo(4, QStringLiteral("Alla fine l'Agenzia genera un QR code con i tuoi dati: puoi darlo ai "
                                           "fornitori al posto di dettare il codice.")));
    col->addSpacing(12 - 10);
    col->addWidget(consiglio());
    col->addSpacing(14);

    m_portale = BvButtons::filled(QStringLiteral("Apri il portale dell'Agenzia"));
    m_portale->setIcon(BvIcon("open_in_new").toQIcon(18, BvColors::white));
    m_portale->setIconSize(QSize(18, 18));
    connect(m_portale, &QPushButton::clicked, this, [this] { apriPortale(); });
    col->addWidget(m_portale);
    col->addSpacing(6);
    // The import that exists for them is the one of the collections screen.
    col->addWidget(testo(QStringLiteral("Le fatture registrate prima di oggi non tornano indietro: puoi caricarle da "
                                        "Incassi con \"Importa fattura\"."),
                         {11.5, 400, BvColors::textMut()}));
}

void CodiceSdiCard::copia()
{
    // The clipboard write is synchronous here, so the card is still shown when it ends.
    Platform::clipboard().setText(kCodice);
    BvSnack::show(this, QStringLiteral("Codice ") + kCodice + QStringLiteral(" copiato"), 2s);
}

void CodiceSdiCard::apriPortale()
{
    // Whether the browser opened is not examined: nothing changes either way.
    Platform::urlLauncher().open(QUrl(AppLinks::current().portaleFatture));
}
