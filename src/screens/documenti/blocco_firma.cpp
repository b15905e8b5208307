/*
 * Builds the signature part of a document once, in the constructor, from an optional state.
 * Without a state there is just the request button; with one there is a tinted box whose tone,
 * text and further rows VistaDocumento chooses from that state. Nothing is updated afterwards, so
 * a change of state or of the busy flags needs a new block. Clicks go back to the owner through
 * the two callbacks, and paintEvent draws the box from the colour chosen while building.
 */
#include "screens/documenti/blocco_firma.h"

#include "core/fatture/vista_documento.h"
#include "theme/bv_colors.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An outlined button with its icon, a small ring in its place while `occupato`.
QPushButton* bottoneFirma(const QString& testo, const char* icona, bool occupato, bool attesa,
                          const std::function<void()>& azione, QWidget* parent)
{
    QPushButton* b = BvButtons::outlined(testo, parent);
    b->setIcon(BvIcon(icona).toQIcon(18, BvColors::pink));
    b->setIconSize(QSize(18, 18));
    b->setMinimumHeight(44);
    QObject::connect(b, &QPushButton::clicked, b, [azione] { azione(); });
    // With `attesa` the busy state is a ring in the icon's place; without it the button is simply
    // disabled while `occupato` is true.
    if (attesa) {
        auto* ring = new BvAttesaBottone(b, BvAttesaBottone::Posto::Icona, BvIcon(icona), BvColors::pink);
        ring->setOccupato(occupato);
    } else {
        b->setEnabled(!occupato);
    }
    return b;
}

} // namespace

BloccoFirma::BloccoFirma(const std::optional<StatoFirma>& stato, const QString& faiFirmare, bool inviando,
                         bool controllando, std::function<void()> chiedi, std::function<void()> controlla,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bloccoFirma"));
    auto* col = new QVBoxLayout(this);
    // The early return leaves m_riquadro false, so paintEvent draws no box, and leaves m_testo and
    // m_link null, so testo() and link() give empty strings.
    if (!stato) {
        col->setContentsMargins(0, 0, 0, 0);
        m_faiFirmare = bottoneFirma(faiFirmare, "draw", inviando, true, chiedi, this);
        m_faiFirmare->setObjectName(QStringLiteral("faiFirmare"));
        col->addWidget(m_faiFirmare);
        return;
    }
    m_riquadro = true;
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(10);
    const ToniFirma tono = VistaDocumento::tono(stato->stato());
    // The amber hourglass is the starting choice, so a tone that is neither firmato nor fallito
    // reads as waiting.
    const char* icona = "hourglass_top";
    m_colore = BvColors::amber;
    if (tono == ToniFirma::firmato) {
        m_colore = BvColors::green;
        icona = "verified";
    } else if (tono == ToniFirma::fallito) {
        m_colore = BvColors::red;
        icona = "error_outline";
    }
    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    auto* ic = new BvIconView(BvIcon(icona), 22, m_colore);
    riga->addWidget(ic, 0, Qt::AlignTop);
    m_testo = new BvLabel(VistaDocumento::testoFirma(stato->stato(), stato->destinatario(), stato->firmatoIl()),
                          {14, 600, m_colore, 1.35});
    m_testo->setObjectName(QStringLiteral("testoFirma"));
    m_testo->setWordWrap(true);
    riga->addWidget(m_testo, 1);
    col->addLayout(riga);

    if (VistaDocumento::mostraHaGiaFirmato(stato->stato())) {
        m_haGiaFirmato = bottoneFirma(QStringLiteral("Ha già firmato?"), "refresh", controllando, true, controlla,
                                      this);
        m_haGiaFirmato->setObjectName(QStringLiteral("haGiaFirmato"));
        col->addWidget(m_haGiaFirmato, 0, Qt::AlignLeft);
    }
    if (VistaDocumento::mostraLink(stato->stato(), stato->link())) {
        auto* spiega = new BvLabel(QStringLiteral("Se il cliente non lo trova, rimandagli questo link — è il suo, "
                                                  "personale:"),
                                   {12.5, 400, BvColors::textMut(), 1.35});
        spiega->setWordWrap(true);
        col->addWidget(spiega);
        m_link = new BvLabel(stato->link(), {12.5, 500, BvColors::textDim(), 1.35});
        m_link->setObjectName(QStringLiteral("linkFirma"));
        m_link->setWordWrap(true);
        // Selectable by mouse and keyboard, so the link can be copied and sent on by hand.
        m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        col->addWidget(m_link);
    }
    // A new request runs the same callback as the first one, and `inviando` disables the button
    // instead of showing a ring.
    if (VistaDocumento::mostraRichiediDiNuovo(stato->stato())) {
        m_richiedi = bottoneFirma(QStringLiteral("Richiedi di nuovo"), "refresh", inviando, false, chiedi, this);
        m_richiedi->setObjectName(QStringLiteral("richiediDiNuovo"));
        col->addWidget(m_richiedi, 0, Qt::AlignLeft);
    }
}

QString BloccoFirma::testo() const
{
    return m_testo ? m_testo->text() : QString();
}

QString BloccoFirma::link() const
{
    return m_link ? m_link->text() : QString();
}

void BloccoFirma::paintEvent(QPaintEvent*)
{
    if (!m_riquadro)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, hence the half-pixel inset below: a 200 by 100
    // widget gets an outline from 0.5 to 199.5 and from 0.5 to 99.5, and the stroke stays whole
    // inside the widget.
    p.setPen(QPen(bvAlpha(m_colore, 0.55), 1));
    p.setBrush(bvAlpha(m_colore, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
