/*
 * Sets a fixed sidebar beside an area that holds one destination screen at a time. A click on an
 * entry reaches seleziona(), which reloads the current screen or passes to vaiA(); that one asks
 * about unsaved changes, starts the read-ahead, moves the highlight and lets mostraDestinazione()
 * swap the screens. m_selezionato indexes both m_voci and destinazioni(), so the two must keep the
 * same order. Slow work is kept away from the first paint: timers start the new-entries prompt,
 * the read-ahead and the release of free heap memory.
 */
#include "screens/home/home_shell_desktop.h"

#include "core/errors.h"
#include "core/memoria_heap.h"
#include "screens/centri_costo/avviso_voci_nuove.h"
#include "screens/anagrafica/cliente_delegate.h"
#include "screens/home/riconnessione_fic.h"
#include "screens/profilo/account_header.h"
#include "screens/comuni/modifiche_non_salvate.h"
#include "screens/home/aggiornamento_banner.h"
#include "screens/home/shell_destinazioni.h"
#include "screens/home/voce_sidebar.h"
#include "services/accesso/auth_service.h"
#include "services/centri_costo/centri_costo_service.h"
#include "services/comuni/anno_anticipato.h"
#include "services/incassi/fic_service.h"
#include "services/primanota/prima_nota_service.h"
#include "services/situazione/situazione_service.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_shadow.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The sidebar's ground: a pink haze at the top fading into the deep
// background, with a hairline on its right edge.
class FondoSidebar : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, bvAlpha(BvColors::pink, 0.10));
        // The haze ends at 28% of the height and the colour stays flat below: in a sidebar 1000 px
        // tall it fades over the first 280.
        g.setColorAt(0.28, bvAlpha(BvColors::bgDeep, 0.72));
        g.setColorAt(1, bvAlpha(BvColors::bgDeep, 0.72));
        p.fillRect(rect(), g);
        p.fillRect(QRectF(width() - 1, 0, 1, height()), BvColors::glassBorder());
    }
};

// A rounded square or a circle with the brand gradient and a centred icon or letter.
class Gemma : public QWidget
{
public:
    Gemma(int side, qreal radius, QColor from, QColor to, BvIcon icon, QString letter = {})
        : m_radius(radius), m_from(from), m_to(to), m_icon(std::move(icon)), m_letter(std::move(letter))
    {
        setFixedSize(side, side);
        setAccessibleName(m_letter);
    }

    void setLetter(const QString& letter)
    {
        m_letter = letter;
        // The letter is painted, not held by a label, so assistive tools can only learn it from
        // the accessible name.
        setAccessibleName(letter);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, m_from);
        g.setColorAt(1, m_to);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // A negative radius asks for a circle: the 30 px avatar passes -1 and gets a radius of 15.
        const qreal r = m_radius < 0 ? width() / 2.0 : m_radius;
        p.drawRoundedRect(QRectF(rect()), r, r);
        if (!m_icon.isNull())
            m_icon.paint(p, rect(), width() * 0.55, BvColors::white);
        if (!m_letter.isEmpty()) {
            p.setFont(bvFont(14, 800));
            p.setPen(BvColors::white);
            p.drawText(rect(), Qt::AlignCenter, m_letter);
        }
    }

private:
    qreal m_radius;
    QColor m_from;
    QColor m_to;
    BvIcon m_icon;
    QString m_letter;
};

// The small "DESKTOP" tag under the product name.
class Etichetta : public QWidget
{
public:
    explicit Etichetta(QString text) : m_text(std::move(text))
    {
        m_font = bvFont(9, 800, 1.2);
        const QFontMetricsF fm(m_font);
        // Rounded up so that fractional text sizes are not clipped: a text 41.3 wide plus 12 of
        // padding gives 54, not 53.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(m_text) + 12)), int(std::ceil(fm.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::pink, 0.14));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        p.setFont(m_font);
        p.setPen(BvColors::pink);
        // Moving only the left edge by 1.2, the same figure given to bvFont, shifts the centred
        // text 0.6 to the right.
        p.drawText(QRectF(rect()).adjusted(1.2, 0, 0, 0), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

} // namespace

HomeShellDesktop::HomeShellDesktop(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("homeShellDesktop"));
    // The screen left behind freed its decoded lists; the year stays held, so the heap
    // need not keep them for a next read: given back once the user stays on a screen.
    m_restituisci = new QTimer(this);
    m_restituisci->setSingleShot(true);
    m_restituisci->setInterval(kRestituisciDopo);
    connect(m_restituisci, &QTimer::timeout, this, [] { MemoriaHeap::restituisci(); });
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // sidebar() also fills m_voci, which the first selection below depends on.
    row->addWidget(sidebar());

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_banner = new AggiornamentoBanner;
    col->addWidget(m_banner);
    m_area = new QVBoxLayout;
    m_area->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_area, 1);
    row->addWidget(column, 1);
    setChild(body);

    // Entry 0 is selected by hand because m_selezionato already starts at 0: seleziona(0) would
    // take the same-entry branch and build no screen.
    m_voci.first()->setSelezionata(true);
    mostraDestinazione();
    // After the first frame, not before: the shell shows at once and the prompt's reads come later.
    QTimer::singleShot(0, this, [this] { mostraAvvisoVociNuove(this); });
    // A user who stays on the home finds the cash book held when they get there.
    QTimer::singleShot(kRestoDopo, this, [this] { leggiIlResto(); });
}

void HomeShellDesktop::leggiIlResto()
{
    // Both the timer and the first change of destination lead here; whichever comes first does the
    // work, and the flag is not reset for the life of the shell.
    if (m_restoChiesto)
        return;
    m_restoChiesto = true;
    AnnoAnticipato::ilResto();
    // The heaviest work of a visit, made off the UI thread once the reads on their way are in.
    SituazioneService::instance().anticipa();
    PrimaNotaService::instance().anticipa();
    CentriCostoService::instance().anticipa();
}

QWidget* HomeShellDesktop::sidebar()
{
    auto* side = new FondoSidebar;
    side->setObjectName(QStringLiteral("sidebar"));
    side->setFixedWidth(kLarghezzaSidebar);
    auto* col = new QVBoxLayout(side);
    // The pixel left free on the right is where FondoSidebar paints its hairline.
    col->setContentsMargins(0, 0, 1, 0);
    col->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(18, 22, 8, 14);
    top->setSpacing(16);
    top->addWidget(marchio());
    // Must exist before footer() runs, which connects to its caricatoNome signal.
    m_header = new AccountHeader;
    top->addWidget(m_header);
    col->addLayout(top);
    col->addWidget(new BvLinea);
    // The list takes all the spare height, so the header and footer keep their places while the
    // entries scroll between them.
    col->addWidget(elenco(), 1);
    col->addWidget(footer());
    return side;
}

QWidget* HomeShellDesktop::marchio()
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* gemma = new Gemma(40, 12, BvColors::pink, BvColors::violet, "bolt");
    BvShadow::cast(gemma, 12, {{bvAlpha(BvColors::pink, 0.45), {0, 6}, 18, -4}});
    row->addWidget(gemma);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    col->addStretch(1);
    col->addWidget(new BvLabel(QStringLiteral("Brivana"), {17, 800}), 0, Qt::AlignLeft);
    col->addWidget(new Etichetta(QStringLiteral("DESKTOP")), 0, Qt::AlignLeft);
    col->addStretch(1);
    row->addLayout(col, 1);
    return w;
}

QWidget* HomeShellDesktop::elenco()
{
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(8, 10, 12, 10);
    col->setSpacing(2);
    const QList<Destinazione>& dests = destinazioni();
    for (int i = 0; i < dests.size(); ++i) {
        const Destinazione& d = dests[i];
        // A heading opens each run of equal sections, and entries without a section get none: "",
        // A, A, B puts headings before the second and fourth entries. Entries of one section must
        // therefore be adjacent, or its heading appears twice. The i == 0 test also keeps dests[i
        // - 1] from reading before the start.
        if (!d.sezione.isEmpty() && (i == 0 || d.sezione != dests[i - 1].sezione)) {
            auto* heading = new BvLabel(d.sezione, {10, 800, BvColors::textMut(), 0, 1.1});
            heading->setObjectName(QStringLiteral("intestazione"));
            heading->setContentsMargins(21, i == 0 ? 4 : 16, 0, 6);
            m_intestazioni << heading;
            col->addWidget(heading);
        }
        // The entry remembers its index, which is also its place in m_voci because every
        // destination adds exactly one entry.
        auto* voce = new VoceSidebar(d.icona, d.etichetta, [this, i] { seleziona(i); });
        m_voci << voce;
        col->addWidget(voce);
    }
    col->addStretch(1);
    return bvScorrimento(list);
}

QWidget* HomeShellDesktop::footer()
{
    auto* w = new QWidget;
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new BvLinea);
    auto* col = new QVBoxLayout;
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The account's own initial, once its name is known.
    auto* avatar = new Gemma(30, -1, BvColors::pink, BvColors::violet, {});
    avatar->setObjectName(QStringLiteral("avatarAccount"));
    // With the avatar as context object the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    connect(m_header, &AccountHeader::caricatoNome, avatar,
            [avatar](const QString& nome) { avatar->setLetter(ClienteDelegate::iniziale(nome)); });
    row->addWidget(avatar);
    auto* account = new BvLabel(QStringLiteral("Account"), {11.5, 600, BvColors::textDim()});
    account->setElided(true);
    row->addWidget(account, 1);
    m_esci = new BvIconButton("logout", 20, BvColors::textDim(), QStringLiteral("Esci"), [this] { esci(this); });
    row->addWidget(m_esci);
    col->addLayout(row);

    m_riconnetti = BvButtons::outlined(QStringLiteral("Riconnetti Fatture in Cloud"));
    m_riconnetti->setIcon(BvIcon("cloud_sync").toQIcon(18, BvColors::indigo));
    const QString indigo = QColor(BvColors::indigo).name();
    // The hover colour needs HexArgb: the plain name() form drops the alpha, and the 10% tint
    // would become solid indigo.
    m_riconnetti->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; font-size: 12px;"
                                               " padding: 9px 0px; border-radius: 18px; }"
                                               "QPushButton:hover { background: %2; }")
                                    .arg(indigo, bvAlpha(BvColors::indigo, 0.1).name(QColor::HexArgb)));
    connect(m_riconnetti, &QPushButton::clicked, this, [this] { RiconnessioneFic::avvia(this); });
    col->addWidget(m_riconnetti);
    // Reconnecting is offered only to an account that was once linked.
    m_riconnetti->hide();
    // Kept in a member because a local stream would be destroyed as soon as footer() returns.
    m_utenteFic = FicService::instance().watchUtente();
    m_utenteFic->onValue(this, [this](const std::optional<ValueMap>& utente) {
        // Runs for each value received, so the button can appear and disappear while the shell is
        // open.
        m_riconnetti->setVisible(StatoFic::daUtente(utente).collegato);
    });
    outer->addLayout(col);
    return w;
}

QStringList HomeShellDesktop::intestazioni() const
{
    QStringList out;
    // The cast needs no check, since elenco() puts only BvLabel headings in this list.
    for (QWidget* w : m_intestazioni)
        out << static_cast<BvLabel*>(w)->text();
    return out;
}

void HomeShellDesktop::seleziona(int indice)
{
    if (indice < 0 || indice >= m_voci.size())
        return;
    if (indice == m_selezionato) {
        // Same entry: the screen and its state stay; lists that load from a stream load again.
        if (m_contenuto && m_contenuto->metaObject()->indexOfMethod("ricarica()") >= 0)
            QMetaObject::invokeMethod(m_contenuto, "ricarica");
        return;
    }
    vaiA(indice);
}

QCoro::Task<> HomeShellDesktop::vaiA(int indice)
{
    // A screen with a form of its own says whether leaving would lose what was typed.
    if (ModificheNonSalvate::sotto(m_contenuto)) {
        QPointer<HomeShellDesktop> self(this);
        const bool esci = co_await ModificheNonSalvate::confermaUscita(this);
        // Nothing has changed yet at this point, so a refusal leaves both the highlight and the
        // screen as they were. The shell itself may also have been destroyed while the question
        // was open.
        if (!self || !esci)
            co_return;
    }
    // Started before the next screen is made: read while it is made and looked at.
    leggiIlResto();
    // The old entry is reached through m_selezionato, so it must lose its highlight before the
    // index is overwritten.
    m_voci[m_selezionato]->setSelezionata(false);
    m_selezionato = indice;
    m_voci[indice]->setSelezionata(true);
    mostraDestinazione();
}

void HomeShellDesktop::mostraDestinazione()
{
    if (m_contenuto) {
        // Hiding frees its place in the layout at once, while deleteLater() waits for the event
        // loop, so that any code of the old screen still running can finish first.
        m_contenuto->hide();
        m_contenuto->deleteLater();
    }
    m_contenuto = destinazioni()[m_selezionato].builder(this);
    m_contenuto->setProperty("bvDestinazione", m_selezionato);
    m_area->addWidget(m_contenuto);
    // Starting a running timer begins its interval again: three quick changes of screen lead to
    // one release, 1000 ms after the last.
    m_restituisci->start();
}

QCoro::Task<> HomeShellDesktop::esci(QPointer<HomeShellDesktop> shell)
{
    const std::optional<bool> si = co_await BvDialog::conferma(shell, QStringLiteral("Esci"),
                                                               QStringLiteral("Vuoi uscire dal tuo account Brivana?"),
                                                               QStringLiteral("Annulla"), QStringLiteral("Esci"));
    // Only an explicit yes signs out; an empty answer counts as a no.
    if (si != std::optional<bool>(true))
        co_return;
    try {
        // The shell is not used from here on, so it may be destroyed while the sign-out runs. A
        // failure is only logged.
        co_await AuthService::instance().signOut();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[shell] uscita con errore: " + errorText(e);
    }
}
