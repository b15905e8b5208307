/*
 * Builds the widgets and drop-down entries that profile forms are put together from. The functions
 * keep no state: each call makes new widgets, mostly without a parent, so the caller has to place
 * the result in a layout or give it a parent. Where the caller needs an inner label or editor
 * later, it comes back through the return value or a pointer argument. The tile builders turn a
 * tile's position into an enum value, and indiceRegime does the reverse for the regime.
 */
#include "screens/profilo/profilo_ui.h"

#include "theme/bv_colors.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_riquadro.h"
#include "widgets/bv_voce.h"
#include "widgets/glass_card.h"
#include "widgets/tessere_scelta.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ProfiloUi {

// The percentages are plain text inside the labels, so a change of rates needs an edit here too.
QList<BvSceltaVoce> vociAttivita()
{
    return {
        {QStringLiteral("professionisti"), QStringLiteral("Professionisti, sanità, istruzione — 78%")},
        {QStringLiteral("commercio_ristorazione"), QStringLiteral("Commercio, ristorazione, alimentari — 40%")},
        {QStringLiteral("ambulante_altri"), QStringLiteral("Commercio ambulante altri prodotti — 54%")},
        {QStringLiteral("intermediari"), QStringLiteral("Intermediari del commercio — 62%")},
        {QStringLiteral("altre_attivita"), QStringLiteral("Altre attività: ICT, manifattura, servizi — 67%")},
        {QStringLiteral("costruzioni_immobiliare"), QStringLiteral("Costruzioni e immobiliare — 86%")},
    };
}

BvLabel* didascalia(const QString& text)
{
    auto* l = new BvOcchiello(text);
    l->setContentsMargins(2, 6, 2, 0);
    return l;
}

// An invalid colour, which is what the default argument gives, falls back to the muted text
// colour.
BvLabel* nota(const QString& text, const QColor& color)
{
    auto* l = new BvLabel(text, {12.5, 400, color.isValid() ? color : BvColors::textMut(), 1.4});
    l->setWordWrap(true);
    return l;
}

void attesa(QPushButton* button, bool busy)
{
    // The spinner helper is looked up among the button's direct children, so repeated calls drive
    // the same one instead of stacking a new one on each change.
    auto* a = button->findChild<BvAttesaBottone*>(QString(), Qt::FindDirectChildrenOnly);
    if (!a)
        a = new BvAttesaBottone(button, BvAttesaBottone::Posto::Etichetta);
    a->setOccupato(busy);
}

QWidget* riquadro(const QString& icon, const QString& text, const QColor& color, BvLabel** label)
{
    auto* box = new BvRiquadro(icon, text, color);
    // The out pointer is optional here, while rigaImpostato writes through its own
    // unconditionally.
    if (label)
        *label = box->etichetta();
    return box;
}

QLineEdit* campo(QVBoxLayout* col, const QString& caption, const QString& hint)
{
    col->addWidget(didascalia(caption));
    auto* c = new BvCampo(QString(), hint);
    // The caption is drawn by didascalia, so the field is built with an empty one and its own
    // label is hidden to leave no gap above the editor.
    c->findChild<BvLabel*>()->hide();
    col->addWidget(c);
    return c->edit();
}

void mostraVoci(QWidget* lista, const QList<AtecoVoce>& voci,
                const std::function<QString(const AtecoVoce&)>& sottotitolo,
                const std::function<void(const AtecoVoce&)>& scegli)
{
    // The cast is unchecked: `lista` must really be a GlassCard.
    QLayout* righe = static_cast<GlassCard*>(lista)->contentLayout();
    while (QLayoutItem* item = righe->takeAt(0)) {
        if (item->widget()) {
            // The refill may be started by a click on one of these rows, so the row is hidden at
            // once but destroyed later from the event loop.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete its widget.
        delete item;
    }
    for (const AtecoVoce& v : voci) {
        // The subtitle is computed now, but the click comes later, so the lambda holds copies of
        // `scegli` and the entry; the references passed in may be gone by then.
        righe->addWidget(new BvVoce(
            BvIcon("work_outline"), v.etichetta, sottotitolo(v), [scegli, v] { scegli(v); },
            new BvIconView("add_circle_outline", 22, BvColors::pink)));
    }
    lista->setVisible(!voci.isEmpty());
}

// The row starts hidden with an empty text; the caller sets the text through `label` and then
// shows the row.
QWidget* rigaImpostato(BvLabel** label)
{
    auto* riga = new QWidget;
    auto* row = new QHBoxLayout(riga);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BvIconView("check_circle", 18, BvColors::green), 0, Qt::AlignTop);
    *label = new BvLabel(QString(), {13, 600, BvColors::green, 1.3});
    (*label)->setWordWrap(true);
    row->addWidget(*label, 1);
    riga->hide();
    return riga;
}

void rigaSede(QVBoxLayout* col, QLineEdit** cap, QLineEdit** comune, QLineEdit** provincia)
{
    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    // A `larghezza` of 0 means no fixed width. CAP gets stretch 0 and 96 pixels, Prov. stretch 0
    // and 72, and Comune stretch 1 and no fixed width, so it takes what is left. The width is set
    // on the editor's parent, so that the whole field is sized and not just the editor.
    auto colonna = [&](const QString& caption, const QString& hint, int stretch, int larghezza) {
        auto* c = new QVBoxLayout;
        c->setSpacing(10);
        QLineEdit* e = campo(c, caption, hint);
        if (larghezza > 0)
            e->parentWidget()->setFixedWidth(larghezza);
        riga->addLayout(c, stretch);
        return e;
    };
    *cap = colonna(QStringLiteral("CAP"), QStringLiteral("20100"), 0, 96);
    (*cap)->setObjectName(QStringLiteral("cap"));
    (*cap)->setInputMethodHints(Qt::ImhDigitsOnly);
    *comune = colonna(QStringLiteral("Comune"), QStringLiteral("MILANO"), 1, 0);
    (*comune)->setObjectName(QStringLiteral("comune"));
    (*comune)->setInputMethodHints(Qt::ImhUppercaseOnly);
    *provincia = colonna(QStringLiteral("Prov."), QStringLiteral("MI"), 0, 72);
    (*provincia)->setObjectName(QStringLiteral("provincia"));
    (*provincia)->setInputMethodHints(Qt::ImhUppercaseOnly);
    (*provincia)->setMaxLength(2);
    col->addLayout(riga);
}

// Tile 0 gives forfettario, 1 ordinario and any other index societa. The order of the captions,
// the icons, this mapping and indiceRegime must change together.
TessereScelta* tessereRegime(std::function<void(TipoSoggetto)> onChanged)
{
    return new TessereScelta({QStringLiteral("Forfettario"), QStringLiteral("Ordinario"), QStringLiteral("Società")},
                             {BvIcon("person"), BvIcon("description"), BvIcon("apartment")}, 0, [onChanged](int i) {
                                 onChanged(i == 0   ? TipoSoggetto::forfettario
                                           : i == 1 ? TipoSoggetto::ordinario
                                                    : TipoSoggetto::societa);
                             });
}

// Any type other than the first two gives 2, the company tile.
int indiceRegime(TipoSoggetto tipo)
{
    return tipo == TipoSoggetto::forfettario ? 0 : tipo == TipoSoggetto::ordinario ? 1 : 2;
}

// Tile 0 is monthly and any other index quarterly, in the order of the captions.
TessereScelta* tesserePeriodo(std::function<void(PeriodicitaIva)> onChanged)
{
    return new TessereScelta({QStringLiteral("Mensile"), QStringLiteral("Trimestrale")}, {}, 1, [onChanged](int i) {
        onChanged(i == 0 ? PeriodicitaIva::mensile : PeriodicitaIva::trimestrale);
    });
}

QList<BvSceltaVoce> vociForma()
{
    return {{QStringLiteral("SRL"), QStringLiteral("SRL")},
            {QStringLiteral("SRLS"), QStringLiteral("SRLS")},
            {QStringLiteral("SNC"), QStringLiteral("SNC")},
            {QStringLiteral("SAS"), QStringLiteral("SAS")},
            {QStringLiteral("altro"), QStringLiteral("Altra società")}};
}

// The title has stretch 1, so the icon keeps its size at the left and the title takes the
// remaining width.
QHBoxLayout* testata(const QString& icon, const QString& title)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new BvIconView(BvIcon(icon), 22, BvColors::pink));
    head->addWidget(new BvLabel(title, {17, 800}), 1);
    return head;
}

} // namespace ProfiloUi
