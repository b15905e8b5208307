/*
 * Turns nine text fields into one customer value and back, and lists suggestions under the name.
 * Typing goes out as a whole customer through the callbacks, and the owner may set it again
 * through setCliente(), which fires none of the typing callbacks, so the two directions do not
 * loop. The country has no field and is only carried along. Suggestion lines are rebuilt from
 * scratch on each call to mostraSuggerimenti(), and a tapped line returns the full client record
 * it was built from.
 */
#include "screens/fatture/cliente_card.h"

#include "screens/fatture/editor_ui.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Keeps "left blank" distinct from a value: an empty field becomes no value at all, not an empty
// string. Only a truly empty text counts, so a single space is still a value.
std::optional<QString> facoltativo(const QString& testo)
{
    return testo.isEmpty() ? std::nullopt : std::optional<QString>(testo);
}

// The bordered, lightly filled box the suggestions stand in.
class PannelloSuggerimenti : public QWidget
{
public:
    // The panel paints its own box below, so the style sheet background is kept off.
    PannelloSuggerimenti() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(BvColors::glassBorder(), 1));
        p.setBrush(bvAlpha(BvColors::white, 0.05));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// One line of the panel, tappable over its whole width.
class RigaSuggerimento : public BvTappable
{
public:
    RigaSuggerimento(const QString& titolo, const QString& sottotitolo, const QString& tag, const QColor& accento)
        : m_accento(accento)
    {
        setCursor(Qt::PointingHandCursor);
        setInkRadius(10);
        auto* r = new QHBoxLayout(this);
        r->setContentsMargins(12, 8, 12, 8);
        r->setSpacing(10);
        auto* testi = new QVBoxLayout;
        testi->setSpacing(1);
        auto* t = new BvLabel(titolo, {14, 600});
        // Long names are shortened with an ellipsis instead of widening the panel.
        t->setElided(true);
        testi->addWidget(t);
        if (!sottotitolo.isEmpty()) {
            auto* s = new BvLabel(sottotitolo, {12, 400, BvColors::textMut()});
            s->setElided(true);
            testi->addWidget(s);
        }
        r->addLayout(testi, 1);
        m_tag = new BvLabel(tag, {11, 700, accento});
        // These margins are the padding of the coloured pill, because paintEvent draws it over the
        // label's whole geometry: 8 pixels at the sides, 2 above and below.
        m_tag->setContentsMargins(8, 2, 8, 2);
        r->addWidget(m_tag, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(m_accento, 0.16));
        // Drawn by the row, behind the tag label, from the label's position at paint time, so it
        // follows any layout change.
        p.drawRoundedRect(QRectF(m_tag->geometry()), 8, 8);
        paintInk(p);
    }

private:
    QColor m_accento;
    BvLabel* m_tag;
};

} // namespace

ClienteCard::ClienteCard(Azioni azioni, QWidget* parent) : QWidget(parent), m_azioni(std::move(azioni))
{
    setObjectName(QStringLiteral("clienteCard"));
    m_daAnagrafica = new BvBottoneTenue("people", QStringLiteral("Da anagrafica"), [this] {
        if (m_azioni.onDaAnagrafica)
            m_azioni.onDaAnagrafica();
    });
    m_daAnagrafica->setObjectName(QStringLiteral("daAnagrafica"));
    GlassCard* c = EditorUi::card(QStringLiteral("Cliente"), m_daAnagrafica);
    QVBoxLayout* col = EditorUi::corpo(c);

    BvCampo* nome = EditorUi::campo(QStringLiteral("Denominazione / Nome o P.IVA"), QStringLiteral("denominazione"),
                                    QStringLiteral(
                                        "Digita nome o P.IVA: cerco nei tuoi clienti e nel registro imprese."));
    m_denominazione = nome->edit();
    col->addWidget(nome);

    m_pannello = new PannelloSuggerimenti;
    m_pannello->setObjectName(QStringLiteral("suggerimentiCliente"));
    m_righePannello = new QVBoxLayout(m_pannello);
    m_righePannello->setContentsMargins(4, 4, 4, 4);
    m_righePannello->setSpacing(0);
    m_pannello->hide();
    col->addWidget(m_pannello);

    BvCampo* piva = EditorUi::campo(QStringLiteral("P.IVA"), QStringLiteral("piva"));
    m_piva = piva->edit();
    // Only a hint for on-screen keyboards; it does not stop letters from being typed or pasted.
    m_piva->setInputMethodHints(Qt::ImhDigitsOnly);
    BvCampo* cf = EditorUi::campo(QStringLiteral("Cod. fiscale"), QStringLiteral("codiceFiscale"));
    m_cf = cf->edit();
    col->addLayout(EditorUi::affianca({piva, cf}));

    BvCampo* indirizzo = EditorUi::campo(QStringLiteral("Indirizzo"), QStringLiteral("indirizzo"));
    m_indirizzo = indirizzo->edit();
    col->addWidget(indirizzo);

    BvCampo* cap = EditorUi::campo(QStringLiteral("CAP"), QStringLiteral("cap"));
    m_cap = cap->edit();
    m_cap->setInputMethodHints(Qt::ImhDigitsOnly);
    cap->setFixedWidth(96);
    BvCampo* comune = EditorUi::campo(QStringLiteral("Comune"), QStringLiteral("comune"));
    m_comune = comune->edit();
    BvCampo* prov = EditorUi::campo(QStringLiteral("Prov."), QStringLiteral("provincia"));
    m_provincia = prov->edit();
    prov->setFixedWidth(76);
    // Postcode and province keep their fixed widths, and the town takes what is left.
    col->addLayout(EditorUi::affianca({cap, comune, prov}, {0, 1, 0}));

    BvCampo* cod = EditorUi::campo(QStringLiteral("Cod. destinatario"), QStringLiteral("codiceDestinatario"));
    m_codiceDestinatario = cod->edit();
    BvCampo* pec = EditorUi::campo(QStringLiteral("PEC (opz.)"), QStringLiteral("pec"));
    m_pec = pec->edit();
    col->addLayout(EditorUi::affianca({cod, pec}));

    // textEdited fires for the user's typing but not for setText, which is why setCliente() can
    // fill these fields without calling onCliente.
    for (QLineEdit* e :
         {m_denominazione, m_piva, m_cf, m_indirizzo, m_cap, m_comune, m_provincia, m_codiceDestinatario, m_pec})
        connect(e, &QLineEdit::textEdited, this, [this] { letto(); });
    // Checked where it is typed: a wrong code is said when the field is left, not at issuing.
    connect(m_codiceDestinatario, &QLineEdit::editingFinished, this, [this] { controllaCodice(); });
    // Connected after the loop above, and Qt calls slots in connection order: on a name edit the
    // owner first receives the whole customer, then the name, so its stored customer can already
    // be current when it reacts to the name.
    connect(m_denominazione, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_azioni.onDenominazione)
            m_azioni.onDenominazione(t);
    });

    auto* fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(c);
    setCliente(ClienteFattura{});
}

// Can be called after each keystroke with the customer the owner has just stored. Absent optional
// values are shown as empty fields, which cliente() reads back as absent.
void ClienteCard::setCliente(const ClienteFattura& c)
{
    // Setting the text moves the cursor to the end, even when the text is the same. Without the
    // comparison, adding a letter in the middle of "Roma" would throw the cursor past the last
    // letter as soon as the owner handed the customer back.
    auto metti = [](QLineEdit* e, const QString& t) {
        if (e->text() != t)
            e->setText(t);
    };
    metti(m_denominazione, c.denominazione);
    metti(m_piva, c.piva.value_or(QString()));
    metti(m_cf, c.codiceFiscale.value_or(QString()));
    metti(m_indirizzo, c.indirizzo);
    metti(m_cap, c.cap);
    metti(m_comune, c.comune);
    metti(m_provincia, c.provincia);
    // An unchanged code keeps its error, so a redraw does not wipe a message the user still has to
    // read.
    if (m_codiceDestinatario->text() != c.codiceDestinatario) {
        // A code set from elsewhere (a client chosen) is not the one the refusal was about.
        m_codiceDestinatario->setText(c.codiceDestinatario);
        setErroreCodice(QString());
    }
    metti(m_pec, c.pec.value_or(QString()));
    // Stored because cliente() builds a new value from the fields; if it were dropped here, the
    // next keystroke would replace the customer's country.
    m_nazione = c.nazione;
}

ClienteFattura ClienteCard::cliente() const
{
    ClienteFattura c;
    c.denominazione = m_denominazione->text();
    c.piva = facoltativo(m_piva->text());
    c.codiceFiscale = facoltativo(m_cf->text());
    c.indirizzo = m_indirizzo->text();
    c.cap = m_cap->text();
    c.comune = m_comune->text();
    c.provincia = m_provincia->text();
    c.codiceDestinatario = m_codiceDestinatario->text();
    c.pec = facoltativo(m_pec->text());
    c.nazione = m_nazione;
    return c;
}

// The message belongs to the field wrapper, reached as the line edit's direct parent. If the edit
// were nested deeper, the cast would give null and no error would appear.
void ClienteCard::setErroreCodice(const QString& testo)
{
    if (auto* c = qobject_cast<BvCampo*>(m_codiceDestinatario->parentWidget()))
        c->setErrore(testo);
}

// The check gets the whole customer, so it can weigh the code against the other fields. No result
// from it becomes an empty text, which clears an earlier error.
void ClienteCard::controllaCodice()
{
    if (m_azioni.erroreCodice)
        setErroreCodice(m_azioni.erroreCodice(cliente()).value_or(QString()));
}

void ClienteCard::letto()
{
    if (m_azioni.onCliente)
        m_azioni.onCliente(cliente());
}

// Searches all descendants by object name and gives null when none matches, so renaming a field
// breaks callers that look it up this way.
QLineEdit* ClienteCard::campo(const QString& nome) const
{
    return findChild<QLineEdit*>(nome);
}

// Affects only the "Da anagrafica" button; the fields stay editable.
void ClienteCard::setAbilitato(bool on)
{
    m_daAnagrafica->setEnabled(on);
}

QWidget* ClienteCard::rigaSugg(const QString& titolo, const QString& sottotitolo, const QString& tag,
                               const QColor& accento, ClienteAnagrafica cliente)
{
    auto* riga = new RigaSuggerimento(titolo.isEmpty() ? QStringLiteral("(senza nome)") : titolo, sottotitolo, tag,
                                      accento);
    // The line owns its copy of the client, so a tap still works after the lists passed to
    // mostraSuggerimenti() are gone.
    riga->setOnTap([this, cliente = std::move(cliente)] {
        if (m_azioni.onSuggerimento)
            m_azioni.onSuggerimento(cliente);
    });
    return riga;
}

void ClienteCard::mostraSuggerimenti(const QList<ClienteAnagrafica>& salvati, const QList<CompanyResult>& registro,
                                     bool cercando)
{
    // A tap on a line lands here through the editor: the old lines go later.
    for (QWidget* l : std::as_const(m_linee)) {
        // Deletion waits for the event loop because the tapped line may still be running its
        // handler. Hiding comes first so the old lines take no room in the layout beside the new
        // ones meanwhile.
        l->hide();
        l->deleteLater();
    }
    // The list must not keep pointers to lines that are about to be deleted.
    m_linee.clear();
    if (m_cerca) {
        m_cerca->hide();
        m_cerca->deleteLater();
        m_cerca = nullptr;
    }
    for (const ClienteAnagrafica& c : salvati)
        m_linee << rigaSugg(c.denominazione, c.sottotitolo(), QStringLiteral("salvato"), BvColors::violet, c);
    // Register results are converted to the same client type as saved ones, so a tap on either
    // kind goes through the same callback.
    for (const CompanyResult& r : registro)
        m_linee << rigaSugg(r.denominazione, r.sottotitolo(), QStringLiteral("registro"), BvColors::pink,
                            r.toClienteAnagrafica());
    for (QWidget* l : std::as_const(m_linee))
        m_righePannello->addWidget(l);
    // The waiting line sits below the results and is kept out of m_linee, so it never counts as a
    // suggestion that can be tapped.
    if (cercando) {
        m_cerca = new QWidget;
        m_cerca->setObjectName(QStringLiteral("cercaRegistro"));
        auto* r = new QHBoxLayout(m_cerca);
        r->setContentsMargins(12, 10, 12, 10);
        r->setSpacing(10);
        r->addWidget(new BvSpinner(16, 2));
        r->addWidget(new BvLabel(QStringLiteral("Cerco nel registro imprese…"), {13, 500, BvColors::textDim()}), 1);
        m_righePannello->addWidget(m_cerca);
    }
    // The panel disappears only when there is nothing to list and no search running. With no saved
    // client and a search under way it shows just the waiting line; if that search then finds
    // nothing, the next call hides it.
    m_pannello->setVisible(!m_linee.isEmpty() || cercando);
}
