#include "screens/fatture/scadenzario_card.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "services/comuni/messaggio_errore.h"
#include "services/scadenzario/scadenzario_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

class LineaVerticale : public QWidget
{
public:
    LineaVerticale() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), bvAlpha(BvColors::white, 0.16)); }
};

struct Aperte
{
    double somma = 0;
    int conto = 0;
    int scadute = 0;
};

Aperte aperteDi(const QList<ScadenzaFattura>& voci, const QDate& oggi)
{
    Aperte a;
    for (const ScadenzaFattura& s : voci) {
        if (s.saldata())
            continue;
        a.somma += s.totale;
        ++a.conto;
        if (s.giorni(oggi) < 0)
            ++a.scadute;
    }
    return a;
}

} // namespace

QString ScadenzarioCard::scadute(int n)
{
    return QString::number(n) + QStringLiteral(" scadut") + (n == 1 ? u'a' : u'e');
}

QString ScadenzarioCard::aperte(int n)
{
    return QString::number(n) + QStringLiteral(" apert") + (n == 1 ? u'a' : u'e');
}

ScadenzarioCard::ScadenzarioCard(QWidget* parent) : BvTappable(parent)
{
    setObjectName(QStringLiteral("scadenzarioCard"));
    setInkRadius(GlassCard::kRadius);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 16, 18, 18);
    col->setSpacing(14);

    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    auto* icona = new BvIconView(BvIcon("event_note"), 20, BvColors::pink);
    icona->setAttribute(Qt::WA_TransparentForMouseEvents);
    testa->addWidget(icona);
    testa->addWidget(new BvLabel(QStringLiteral("Scadenzario fatture"), {15, 800}), 1);
    m_pillola = new StatusPill(QString(), BvColors::red, BvIcon("warning_amber"));
    m_pillola->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pillola->hide();
    testa->addWidget(m_pillola);
    m_chevron = new BvIconView(BvIcon("chevron_right"), 20, BvColors::textMut());
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    testa->addWidget(m_chevron);
    col->addLayout(testa);

    m_corpo = new QStackedWidget;
    auto* cifre = new QWidget;
    auto* riga = new QHBoxLayout(cifre);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(18);
    riga->addWidget(cifra(QStringLiteral("Da incassare"), BvColors::green, m_incassare, m_contoIncassare), 1);
    riga->addWidget(new LineaVerticale);
    riga->addWidget(cifra(QStringLiteral("Da pagare"), BvColors::amber, m_pagare, m_contoPagare), 1);
    m_corpo->addWidget(cifre);

    auto* errore = new QWidget;
    auto* e = new QHBoxLayout(errore);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(12);
    m_errore = new BvLabel(QString(), {13, 500, BvColors::textDim(), 1.35});
    m_errore->setObjectName(QStringLiteral("erroreScadenzario"));
    m_errore->setWordWrap(true);
    e->addWidget(m_errore, 1);
    m_riprova = new BvBottoneTenue("refresh", QStringLiteral("Riprova"), [this] { ascolta(); });
    e->addWidget(m_riprova, 0, Qt::AlignVCenter);
    m_corpo->addWidget(errore);
    col->addWidget(m_corpo);

    setOnTap([this] { BvNavigator::push(this, new ScadenzarioFattureScreen(0)); });
    setAccessibleName(QStringLiteral("Scadenzario fatture"));
    aggiorna();
    ascolta();
}

QWidget* ScadenzarioCard::cifra(const QString& occhiello, const QColor& colore, BvLabel*& importo, BvLabel*& conto)
{
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new BvOcchiello(occhiello, colore));
    importo = new BvLabel(QString(), {24, 800});
    col->addWidget(importo);
    conto = new BvLabel(QString(), {12.5, 500, BvColors::textMut()});
    col->addWidget(conto);
    return w;
}

void ScadenzarioCard::ascolta()
{
    // Until a list has arrived it counts as empty.
    m_emesse.clear();
    m_passive.clear();
    m_corpo->setCurrentIndex(0);
    aggiorna();
    m_streamEmesse = ScadenzarioService::instance().watchEmesse();
    m_streamEmesse->onValue(this, [this](const Elenco& e) {
        m_emesse = e.voci;
        aggiorna();
    });
    m_streamEmesse->onError(this, [this](std::exception_ptr e) { errore(e); });
    m_streamPassive = ScadenzarioService::instance().watchPassive();
    m_streamPassive->onValue(this, [this](const Elenco& e) {
        m_passive = e.voci;
        aggiorna();
    });
    m_streamPassive->onError(this, [this](std::exception_ptr e) { errore(e); });
}

void ScadenzarioCard::errore(std::exception_ptr e)
{
    QString testo;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        testo = MessaggioErrore::perUtente(ex, QStringLiteral("Scadenzario non caricato"), "fatture");
    }
    m_errore->setText(testo);
    m_corpo->setCurrentIndex(1);
    m_pillola->hide();
    m_chevron->show();
}

void ScadenzarioCard::aggiorna()
{
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    const Aperte incassare = aperteDi(m_emesse, oggi);
    const Aperte pagare = aperteDi(m_passive, oggi);
    m_incassare->setText(euro(incassare.somma));
    m_contoIncassare->setText(aperte(incassare.conto));
    m_pagare->setText(euro(pagare.somma));
    m_contoPagare->setText(aperte(pagare.conto));
    const int n = incassare.scadute + pagare.scadute;
    m_pillola->setText(scadute(n));
    m_pillola->setVisible(n > 0 && !inErrore());
    m_chevron->setVisible(!m_pillola->isVisibleTo(this));
}

bool ScadenzarioCard::inErrore() const
{
    return m_corpo->currentIndex() == 1;
}

QString ScadenzarioCard::testoErrore() const
{
    return inErrore() ? m_errore->text() : QString();
}

QString ScadenzarioCard::testoPillola() const
{
    return m_pillola->isVisibleTo(this) ? m_pillola->text() : QString();
}

QString ScadenzarioCard::daIncassare() const
{
    return m_incassare->text();
}
QString ScadenzarioCard::contoIncassare() const
{
    return m_contoIncassare->text();
}
QString ScadenzarioCard::daPagare() const
{
    return m_pagare->text();
}
QString ScadenzarioCard::contoPagare() const
{
    return m_contoPagare->text();
}

void ScadenzarioCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bvPaintGlassCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), BvColors::glassFill(), GlassCard::kRadius);
    paintInk(p);
}
