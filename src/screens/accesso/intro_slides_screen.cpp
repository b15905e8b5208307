/*
 * Lays the slides side by side in a plain widget without a layout and moves them by hand.
 * m_offset, counted in pages, decides where they are, and posiziona() turns it into geometry. A
 * drag writes m_offset directly from the event filter; the main button and the end of a swipe go
 * through vaiA(), which sets the index first and then animates the offset towards it. The dots and
 * the button caption follow the index, so they change when a move is decided and not while the
 * finger is still dragging.
 */
#include "screens/accesso/intro_slides_screen.h"

#include "config/app_links.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_animazioni.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/readable_width.h"
#include "widgets/schermo_pieno.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The slide's icon in its rounded violet-to-pink square.
class IconaSlide : public QWidget
{
public:
    // A 46-pixel icon with 22 pixels of room on each side gives a fixed square of 90.
    explicit IconaSlide(BvIcon icon) : m_icon(std::move(icon)) { setFixedSize(46 + 2 * 22, 46 + 2 * 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, BvColors::violet);
        g.setColorAt(1, BvColors::pink);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 18, 18);
        m_icon.paint(p, rect(), 46, BvColors::white);
    }

private:
    BvIcon m_icon;
};

// The row of dots: the current one pink and long, the others short and faint.
class Punti : public QWidget
{
public:
    // `count` must be at least 1, because the first dot is made the long one straight away.
    explicit Punti(int count) : m_widths(count, 8.0), m_anim(new QVariantAnimation(this))
    {
        m_widths[0] = 22;
        setFixedHeight(8);
        m_anim->setDuration(200);
        // The animation carries only a progress from 0 to 1, shared by the whole row; each dot
        // works out its own width from it.
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // Each dot goes from its width in m_from to its target. Halfway from dot 0 to dot 1,
            // the first is 22 + (8 - 22) * 0.5 = 15 wide and the second 8 + (22 - 8) * 0.5 = 15.
            // m_from must hold one width per dot, so setCurrent() fills it before starting the
            // animation.
            const qreal t = v.toReal();
            for (qsizetype i = 0; i < m_widths.size(); ++i)
                m_widths[i] = m_from[i] + (target(int(i)) - m_from[i]) * t;
            update();
        });
    }
    void setCurrent(int i, bool animated)
    {
        if (i == m_current)
            return;
        // Must be set before any width is computed, since target() compares against it.
        m_current = i;
        // Starts from the widths as drawn now, not from the resting ones, so a change in the
        // middle of an animation goes on without a jump.
        m_from = m_widths;
        m_anim->stop();
        if (animated && isVisible()) {
            BvAnimazioni::avvia(m_anim);
        } else {
            // With no animation to run, the widths go straight to their final values.
            for (qsizetype k = 0; k < m_widths.size(); ++k)
                m_widths[k] = target(int(k));
            update();
        }
    }
    int current() const { return m_current; }
    // One long dot, the short ones and an 8-pixel gap between neighbours: six dots need 22 + 40 +
    // 40 = 102.
    QSize sizeHint() const override { return {int(22 + 8 * (m_widths.size() - 1) + 8 * (m_widths.size() - 1)), 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Adds the gaps first and then the current widths, so the row stays centred even halfway
        // through an animation. Six resting dots take 102 pixels, and in a widget 302 wide they
        // start at x = 100.
        qreal total = 8.0 * (m_widths.size() - 1);
        for (qreal w : m_widths)
            total += w;
        qreal x = (width() - total) / 2;
        for (qsizetype i = 0; i < m_widths.size(); ++i) {
            // The colour changes at once with the index; only the width is animated.
            p.setBrush(int(i) == m_current ? QColor(BvColors::pink) : bvAlpha(BvColors::white, 0.16));
            p.drawRoundedRect(QRectF(x, 0, m_widths[i], 8), 4, 4);
            x += m_widths[i] + 8;
        }
    }

private:
    qreal target(int i) const { return i == m_current ? 22.0 : 8.0; }

    QList<qreal> m_widths;
    QList<qreal> m_from;
    int m_current = 0;
    QVariantAnimation* m_anim;
};

BvLabel* centrata(const QString& text, const BvTextStyle& style)
{
    auto* l = new BvLabel(text, style);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    return l;
}

// One page: centred when there is room, scrolling when there is not.
QWidget* slideView(const Slide& s, const std::function<void()>& apriMypos)
{
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new IconaSlide(s.icona), 0, Qt::AlignHCenter);
    col->addSpacing(28);
    col->addWidget(centrata(s.titolo, {26, 900}));
    col->addSpacing(14);
    col->addWidget(centrata(s.testo, {15.5, 400, bvAlpha(BvColors::white, 0.78), 1.5}));
    if (s.azioneMypos) {
        col->addSpacing(26);
        auto* b = BvButtons::outlined(QStringLiteral("Apri conto myPOS gratis"));
        b->setObjectName(QStringLiteral("apriMypos"));
        b->setIcon(BvIcon("open_in_new").toQIcon(18, BvColors::pink));
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 22px; }"));
        // The button is also the connection's context, so the connection ends with the button and
        // its slide.
        QObject::connect(b, &QPushButton::clicked, b, apriMypos);
        col->addWidget(b, 0, Qt::AlignHCenter);
        col->addSpacing(10);
        col->addWidget(centrata(QStringLiteral("Facoltativo, puoi farlo anche più tardi dal Salvadanaio."),
                                {12, 400, BvColors::textMut()}));
    }

    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(28, 12, 28, 12);
    v->addStretch(1);
    v->addWidget(new ReadableWidth(column, 560));
    v->addStretch(1);
    return bvScorrimento(inner);
}

} // namespace

const QList<Slide>& IntroSlidesScreen::slides()
{
    // Built once, at the first call, and shared afterwards. The order here is the order of the
    // pages, and the number of dots, the index limits and the page with the closing button all
    // follow from its size.
    static const QList<Slide> list{
        {"savings", QStringLiteral("Benvenuto in Brivana"),
         QStringLiteral("Il salvadanaio fiscale che ti dice, giorno per giorno, quanto mettere da parte per le tasse. "
                        "Niente più sorprese a scadenza."),
         false},
        {"receipt_long", QStringLiteral("Registra i tuoi incassi"),
         QStringLiteral("Aggiungi o importa gli incassi: Brivana calcola in automatico imposte e contributi per "
                        "forfettario, ordinario o società."),
         false},
        {"event_available", QStringLiteral("Scadenze e F24 sotto controllo"),
         QStringLiteral(
             "Ti avvisiamo prima di ogni scadenza e prepariamo gli F24. L'assistente con AI risponde ai tuoi "
             "dubbi fiscali."),
         false},
        {"description", QStringLiteral("Fattura elettronica inclusa"),
         QStringLiteral("Emetti fatture, note di credito, proforma e preventivi e inviale allo SdI. Compili il cliente "
                        "al volo dalla P.IVA grazie al registro imprese."),
         false},
        {"insights", QStringLiteral("Tutto sotto controllo"),
         QStringLiteral(
             "Fatturato, utile, IVA, crediti e debiti, scadenzario di incassi e pagamenti: la tua situazione "
             "fiscale sempre aggiornata a colpo d'occhio."),
         false},
        {"account_balance_wallet", QStringLiteral("Tieni al sicuro il fondo tasse"),
         QStringLiteral("Consiglio: apri un conto myPOS gratuito (solo P.IVA) e usalo come salvadanaio. I soldi delle "
                        "tasse restano separati dall'operativo, così non li tocchi."),
         true},
    };
    return list;
}

IntroSlidesScreen::IntroSlidesScreen(std::function<void()> onFine, QWidget* parent)
    : GlassBackground(nullptr, parent), m_onFine(std::move(onFine)), m_scorri(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("introSlidesScreen"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    m_salta = BvButtons::text(QStringLiteral("Salta"));
    m_salta->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(BvColors::textMut().name(QColor::HexArgb)));
    connect(m_salta, &QPushButton::clicked, this, &IntroSlidesScreen::fine);
    top->addWidget(m_salta);
    col->addLayout(top);

    m_pagine = new QWidget;
    m_pagine->setObjectName(QStringLiteral("pagine"));
    // Watches for resizing: the pages are in no layout, so posiziona() has to place them again
    // whenever the container changes size.
    m_pagine->installEventFilter(this);
    for (const Slide& s : slides()) {
        QWidget* page = slideView(s, [this] { apriMypos(); });
        page->setParent(m_pagine);
        page->installEventFilter(this);
        // In a scroll area the mouse events go to the viewport, so a filter on the page alone
        // would miss drags over the content.
        if (auto* scroll = qobject_cast<QScrollArea*>(page))
            scroll->viewport()->installEventFilter(this);
        m_slide << page;
    }
    col->addWidget(m_pagine, 1);
    col->addSpacing(18);
    m_punti = new Punti(int(slides().size()));
    col->addWidget(m_punti);
    col->addSpacing(22);
    m_avanti = BvButtons::raised(QStringLiteral("Avanti"));
    connect(m_avanti, &QPushButton::clicked, this, [this] {
        // On the last page, where the caption reads "Inizia", the same button ends the
        // presentation.
        if (m_indice < slides().size() - 1)
            vaiA(m_indice + 1);
        else
            fine();
    });
    auto* bottone = new QHBoxLayout;
    bottone->addWidget(m_avanti);
    col->addLayout(bottone);

    m_scorri->setDuration(280);
    m_scorri->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_scorri, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Writes the same offset a drag does, so either can take over from wherever the other left
        // the pages.
        m_offset = v.toReal();
        posiziona();
    });
    setChild(new SchermoPieno(body));
}

int IntroSlidesScreen::puntoCorrente() const
{
    // The cast holds because the constructor creates m_punti as a Punti. That class is local to
    // this source, so the header can only name it as a QWidget.
    return static_cast<Punti*>(m_punti)->current();
}

void IntroSlidesScreen::fine()
{
    // Calling an empty std::function throws, and a screen built without a handler would do so at
    // the end.
    if (m_onFine)
        m_onFine();
}

void IntroSlidesScreen::apriMypos()
{
    const QUrl url(AppLinks::current().myposSignup, QUrl::StrictMode);
    // A link that doesn't parse, or that parses without naming a scheme, can't be handed to the
    // launcher, and the button then does nothing.
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    Platform::urlLauncher().open(url);
}

// Keeps the index, the current dot and the button caption in step. Moving back from the last page
// also restores "Avanti".
void IntroSlidesScreen::impostaIndice(int i)
{
    m_indice = i;
    static_cast<Punti*>(m_punti)->setCurrent(i, true);
    m_avanti->setText(i == slides().size() - 1 ? QStringLiteral("Inizia") : QStringLiteral("Avanti"));
}

void IntroSlidesScreen::vaiA(int i, bool animato)
{
    // rilascia() relies on this clamp: a flick forward from the last of six pages asks for 6 and
    // gets 5, and one back from the first asks for -1 and gets 0.
    i = std::clamp(i, 0, int(slides().size()) - 1);
    impostaIndice(i);
    m_scorri->stop();
    if (animato && isVisible()) {
        // Starts from the present offset, which may be fractional: a drag released at 1.4 towards
        // page 2 slides only the remaining 0.6.
        m_scorri->setStartValue(m_offset);
        m_scorri->setEndValue(qreal(i));
        BvAnimazioni::avvia(m_scorri);
    } else {
        // Without an animation the offset jumps to the page, and since no valueChanged will
        // follow, the pages must be placed here.
        m_offset = i;
        posiziona();
    }
}

void IntroSlidesScreen::posiziona()
{
    const int w = m_pagine->width();
    const int h = m_pagine->height();
    // Page i starts at (i - m_offset) widths from the left edge. With a width of 400 and an offset
    // of 1.25, page 1 is at -100 and page 2 at 300, while page 0 is out of sight at -500.
    for (qsizetype i = 0; i < m_slide.size(); ++i)
        m_slide[i]->setGeometry(int(std::lround((qreal(i) - m_offset) * w)), 0, w, h);
}

// `velocita` is in pages per second, positive towards later pages.
void IntroSlidesScreen::rilascia(qreal velocita)
{
    // A quick flick turns the page; a slow drag settles on the nearest one.
    int verso = int(std::lround(m_offset));
    // The target counts from where the drag began, so one flick turns one page however far it
    // went. From page 2 it gives 3 or 1. If the drag caught the pages in motion at 1.4, forward
    // gives floor + 1 = 2 and back gives ceil - 1 = 1.
    if (std::abs(velocita) > 0.6)
        verso = velocita > 0 ? int(std::floor(m_offsetInizio)) + 1 : int(std::ceil(m_offsetInizio)) - 1;
    vaiA(verso);
}

bool IntroSlidesScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pagine && event->type() == QEvent::Resize) {
        posiziona();
        // Not consumed, so the container still handles its own resize.
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            break;
        m_trascina = true;
        // A press during a slide catches the pages where they are; otherwise the animation would
        // go on overwriting the dragged offset.
        m_scorri->stop();
        m_inizio = me->globalPosition();
        m_offsetInizio = m_offset;
        m_tempoInizio = QDateTime::currentMSecsSinceEpoch();
        break;
    }
    case QEvent::MouseMove: {
        // Ignores movement without a left press before it, and protects the division below while
        // the container has no width.
        if (!m_trascina || m_pagine->width() <= 0)
            break;
        auto* me = static_cast<QMouseEvent*>(event);
        // Global coordinates, because the page moves under the pointer and a position relative to
        // it would shift with every step.
        const qreal dx = me->globalPosition().x() - m_inizio.x();
        const qreal ultimo = qreal(m_slide.size() - 1);
        // Dragging left moves on: 100 pixels left on a width of 400, starting from page 1, gives 1
        // + 0.25 = 1.25. The clamp stops the pages at the first and the last.
        m_offset = std::clamp(m_offsetInizio - dx / m_pagine->width(), 0.0, ultimo);
        posiziona();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_trascina)
            break;
        m_trascina = false;
        // At least one millisecond, so that a press and release within the same tick doesn't
        // divide by zero.
        const qreal ms = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_tempoInizio);
        const qreal pagine = m_offset - m_offsetInizio;
        if (std::abs(pagine) < 0.01)
            break;
        // The average speed of the whole gesture: 0.3 pages in 200 ms is 1.5 pages per second and
        // counts as a flick, while the same distance in a second is 0.3 and settles on the nearest
        // page.
        rilascia(pagine * 1000.0 / ms);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
