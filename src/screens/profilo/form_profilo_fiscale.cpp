/*
 * Holds a fiscal profile in m_stato and draws the form from it. Most widget callbacks write the
 * user's choice into m_stato and call cambia(), which runs aggiorna() to bring the widgets and the
 * visible blocks in line with the state, then emits modificato(). The company and VAT blocks exist
 * from construction. The flat-rate and pension blocks are built by the first aggiorna() that needs
 * them while the form is visible, so the pointers to their widgets stay null until then and have
 * to be tested.
 */
#include "screens/profilo/form_profilo_fiscale.h"

#include "core/models/voce_cassa.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/profilo/campo_tocca.h"
#include "screens/profilo/profilo_ui.h"
#include "services/profilo/rates_service.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_sezione.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"
#include "widgets/tessere_scelta.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives a block its column with no side margins; `sopra` is the gap above it, set to 0 where the
// block is nested in another or is the form itself.
QVBoxLayout* colonna(QWidget* w, int sopra = 4)
{
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, sopra, 0, 0);
    col->setSpacing(10);
    return col;
}

} // namespace

FormProfiloFiscale::FormProfiloFiscale(ProfiloInModifica::Modulo modulo, QWidget* parent)
    : QWidget(parent), m_stato(modulo)
{
    setObjectName(QStringLiteral("formProfiloFiscale"));
    auto* col = colonna(this, 0);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Tipo soggetto")));
    col->addWidget(_tipoSelector());
    if (modulo == ProfiloInModifica::Modulo::benvenuto) {
        col->addSpacing(4);
        col->addWidget(new BvLinea);
    }
    m_colonna = col;
    // Remembers where the flat-rate block will go, just before the company block. The count here
    // is 2 in the profile (caption and tiles) and 4 in the wizard, where the spacing and the line
    // are layout items too.
    m_postoForf = col->count();
    m_bloccoSocieta = _societaBlock();
    col->addWidget(m_bloccoSocieta);

    m_bloccoIva = new QWidget;
    auto* icol = colonna(m_bloccoIva);
    icol->addWidget(new BvLinea);
    icol->addWidget(ProfiloUi::didascalia(QStringLiteral("Liquidazione IVA")));
    icol->addWidget(_periodicitaSelector());
    // Asked once, at construction. When it is false the switch is never made and m_opzione stays
    // null, which aggiorna() allows for.
    if (m_stato.notaIva()) {
        icol->addWidget(ProfiloUi::nota(QStringLiteral(
            "Mensile: versi entro il 16 del mese dopo. Trimestrale: 16/05, 20/08, 16/11 e saldo annuale.")));
        m_opzione = new RigaInterruttore(QStringLiteral("Trimestrale per opzione"),
                                         QStringLiteral("Se hai scelto la liquidazione trimestrale (e non ci sei per "
                                                        "volume d’affari) sul versamento si applica la maggiorazione "
                                                        "dell’1 per cento."),
                                         false, [this] {
                                             // The callback flips the state rather than reading
                                             // the switch; aggiorna() then sets the switch from
                                             // the state, so the two cannot drift apart.
                                             m_stato.perOpzione = !m_stato.perOpzione;
                                             cambia();
                                         });
        m_opzione->setObjectName(QStringLiteral("opzioneIva"));
        icol->addWidget(m_opzione);
    }
    col->addWidget(m_bloccoIva);

    if (m_stato.campoPartitaIva()) {
        col->addSpacing(4);
        m_piva = ProfiloUi::campo(col, QStringLiteral("Partita IVA"), QStringLiteral("12345678901"));
        m_piva->setObjectName(QStringLiteral("partitaIva"));
        m_piva->setInputMethodHints(Qt::ImhDigitsOnly);
        // Listens to textChanged, so a number set by impostaPartitaIva() takes the same path as a
        // typed one. It emits modificato() directly, without the refresh that cambia() would add.
        connect(m_piva, &QLineEdit::textChanged, this, [this](const QString& t) {
            m_stato.pIva = t;
            Q_EMIT partitaIvaCambiata(t);
            Q_EMIT modificato();
        });
    }
    // The form is not visible yet, so this pass sets up the existing blocks and builds neither of
    // the deferred ones.
    aggiorna();
}

QWidget* FormProfiloFiscale::_tipoSelector()
{
    m_tipi = ProfiloUi::tessereRegime([this](TipoSoggetto t) {
        m_stato.tipo = t;
        cambia();
    });
    m_tipi->setObjectName(QStringLiteral("tipi"));
    return m_tipi;
}

QWidget* FormProfiloFiscale::_periodicitaSelector()
{
    m_periodi = ProfiloUi::tesserePeriodo([this](PeriodicitaIva p) {
        m_stato.periodicita = p;
        cambia();
    });
    m_periodi->setObjectName(QStringLiteral("periodi"));
    return m_periodi;
}

QWidget* FormProfiloFiscale::_forfettario()
{
    auto* w = new QWidget;
    auto* col = colonna(w);
    m_cerca = ProfiloUi::campo(col, QStringLiteral("Cerca la tua professione"),
                               QStringLiteral("es. estetista, idraulico, programmatore…"));
    m_cerca->setObjectName(QStringLiteral("cercaProfessione"));
    m_cerca->addAction(BvIcon("search").toQIcon(18, BvColors::textMut()), QLineEdit::LeadingPosition);
    connect(m_cerca, &QLineEdit::textChanged, this, [this](const QString& t) { onSearch(t); });
    m_risultati = new GlassCard(nullptr, QMargins(10, 4, 10, 4), bvAlpha(BvColors::white, 0.05));
    m_risultati->setObjectName(QStringLiteral("risultatiProfessione"));
    // Stays hidden until a search passes its entries through mostraRisultati().
    m_risultati->hide();
    col->addWidget(m_risultati);
    m_rigaImpostato = ProfiloUi::rigaImpostato(&m_impostato);
    col->addWidget(m_rigaImpostato);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Attività / coefficiente")));
    m_attivita = new BvScelta(m_stato.coeffKey, ProfiloUi::vociAttivita(), [this](const QVariant& v) {
        m_stato.coeffKey = v.toString();
        cambia();
    });
    m_attivita->setObjectName(QStringLiteral("sceltaAttivita"));
    col->addWidget(m_attivita);
    m_startup = new RigaInterruttore(QStringLiteral("Nuova attività (imposta 5%)"),
                                     QStringLiteral("Primi 5 anni, se hai i requisiti"), false, [this] {
                                         m_stato.startup = !m_stato.startup;
                                         cambia();
                                     });
    m_startup->setObjectName(QStringLiteral("startup"));
    col->addWidget(m_startup);
    return w;
}

// Building happens once; later calls return at the guard. The saved index stays valid because
// nothing is inserted before it, and the blocks after it simply move down by one.
void FormProfiloFiscale::assicuraForfettario()
{
    if (m_bloccoForf)
        return;
    m_bloccoForf = _forfettario();
    m_colonna->insertWidget(m_postoForf, m_bloccoForf);
}

void FormProfiloFiscale::assicuraCassa()
{
    if (m_bloccoCassa)
        return;
    m_bloccoCassa = _cassaBlock();
    // The field did not exist when carica() or a direct edit changed the state, so it catches up
    // here. The blocker keeps this copy from being reported as a change by the user.
    if (m_altriRedditi) {
        const QSignalBlocker b(m_altriRedditi);
        m_altriRedditi->setText(m_stato.altriRedditi);
    }
    // The position is looked up because the flat-rate block may have moved the company block. In
    // the profile form the company block is at 2 and this one goes to 3, or at 3 and 4 once the
    // flat-rate block exists. Whichever is built first, the order stays flat-rate, company,
    // pension, VAT.
    m_colonna->insertWidget(m_colonna->indexOf(m_bloccoSocieta) + 1, m_bloccoCassa);
}

// Picks up the blocks that aggiorna() skipped while the form was hidden. Qt marks a widget visible
// before it delivers the show event, so isVisible() is already true here. The test avoids a full
// refresh each time the form is shown again.
void FormProfiloFiscale::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if ((m_stato.bloccoForfettario() && !m_bloccoForf) || (m_stato.bloccoCassa() && !m_bloccoCassa))
        aggiorna();
}

QWidget* FormProfiloFiscale::_societaBlock()
{
    auto* w = new QWidget;
    auto* col = colonna(w);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Forma societaria")));
    m_forma = new BvScelta(m_stato.formaSocietaria, ProfiloUi::vociForma(), [this](const QVariant& v) {
        m_stato.formaSocietaria = v.toString();
        cambia();
    });
    m_forma->setObjectName(QStringLiteral("sceltaForma"));
    col->addWidget(m_forma);
    m_nomeSocieta = ProfiloUi::campo(col, QStringLiteral("Ragione sociale"),
                                     QStringLiteral("Es. Rossi Consulting S.r.l."));
    m_nomeSocieta->setObjectName(QStringLiteral("nomeSocieta"));
    // Only typing gets here, since textEdited ignores setText(); carica() and impostaNome()
    // therefore do not send the name back out. The state is updated before either signal, so a
    // listener that reads stato() gets the new name.
    connect(m_nomeSocieta, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_stato.ragioneSociale = t;
        Q_EMIT nomeScritto(t);
        cambia();
    });
    col->addWidget(ProfiloUi::nota(m_stato.notaSocieta()));
    return w;
}

// Builds the widgets without their current values, which aggiornaCassa() supplies. The module
// decides which parts exist: outside the profile, the birth date, rate, second warning and
// other-income pointers stay null, and aggiornaCassa() tests each of them.
QWidget* FormProfiloFiscale::_cassaBlock()
{
    auto* w = new QWidget;
    auto* col = colonna(w);
    col->addWidget(new BvLinea);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Cassa previdenziale")));
    QList<BvSceltaVoce> voci;
    for (const VoceCassa& v : vociCassa(RatesService::instance().config()))
        voci << BvSceltaVoce{v.chiave, v.etichetta};
    m_cassaScelta = new BvScelta(QString(), voci, [this](const QVariant& v) {
        // One key from the list sets both the pension scheme and the fund in the state;
        // aggiornaCassa() goes the other way and derives the key from m_stato.cassa and
        // m_stato.fondoId.
        m_stato.scegliCassa(RatesService::instance().config(), v.toString());
        cambia();
    });
    m_cassaScelta->setObjectName(QStringLiteral("sceltaCassa"));
    col->addWidget(m_cassaScelta);
    m_notaFondo = ProfiloUi::nota(QString());
    col->addWidget(m_notaFondo);

    if (m_stato.modulo() == ProfiloInModifica::Modulo::profilo) {
        m_bloccoNascita = bloccoNascita();
        col->addWidget(m_bloccoNascita);
        m_bloccoAliquota = new QWidget;
        // Kept so that aggiornaAliquote() can insert the drop-down later. The caption is item 0
        // and the note item 1, so inserting at 1 puts the drop-down between them.
        m_postoAliquota = colonna(m_bloccoAliquota, 0);
        m_postoAliquota->addWidget(ProfiloUi::didascalia(QStringLiteral("Aliquota")));
        m_chiSpetta = ProfiloUi::nota(QString());
        m_postoAliquota->addWidget(m_chiSpetta);
        m_avvisoAliquota = ProfiloUi::riquadro(QStringLiteral("warning_amber"), ProfiloInModifica::kAvvisoAliquota,
                                               BvColors::amber);
        m_postoAliquota->addWidget(m_avvisoAliquota);
        col->addWidget(m_bloccoAliquota);
    }
    // Created without a title, because the title depends on the rates and the state and is set on
    // each refresh.
    m_tutela = new RigaInterruttore(QString(), QString(), false, [this] {
        m_stato.altraTutela = !m_stato.altraTutela;
        cambia();
    });
    m_tutela->setObjectName(QStringLiteral("tutela"));
    col->addWidget(m_tutela);
    if (m_stato.modulo() == ProfiloInModifica::Modulo::profilo) {
        m_avvisoTutela = ProfiloUi::riquadro(QStringLiteral("warning_amber"), ProfiloInModifica::kAvvisoAliquota,
                                             BvColors::amber);
        col->addWidget(m_avvisoTutela);
    }
    m_riduzione = new RigaInterruttore(QStringLiteral("Riduzione contributiva 35%"), QString(), false, [this] {
        m_stato.riduzione35 = !m_stato.riduzione35;
        cambia();
    });
    m_riduzione->setObjectName(QStringLiteral("riduzione35"));
    col->addWidget(m_riduzione);
    m_notaOrdinario = ProfiloUi::nota(m_stato.notaOrdinario());
    col->addWidget(m_notaOrdinario);
    if (m_stato.modulo() == ProfiloInModifica::Modulo::profilo) {
        m_bloccoAltriRedditi = bloccoAltriRedditi();
        col->addWidget(m_bloccoAltriRedditi);
    }
    return w;
}

QWidget* FormProfiloFiscale::bloccoNascita()
{
    auto* w = new QWidget;
    auto* col = colonna(w, 0);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Data di nascita")));
    auto* campo = new CampoTocca(BvIcon("cake"), [this] { scegliNascita(); });
    campo->setObjectName(QStringLiteral("dataNascita"));
    // The label belongs to the tappable field; it is kept so that aggiornaCassa() can write the
    // date or the invitation to tap.
    m_testoNascita = campo->testo();
    col->addWidget(campo);
    m_notaFranchigia = ProfiloUi::nota(QString());
    col->addWidget(m_notaFranchigia);
    return w;
}

QWidget* FormProfiloFiscale::bloccoAltriRedditi()
{
    auto* w = new QWidget;
    auto* col = colonna(w, 0);
    m_altriRedditi = ProfiloUi::campo(col, QStringLiteral("Altri redditi già tassati (annui)"),
                                      QStringLiteral("Es. 52000"));
    m_altriRedditi->setObjectName(QStringLiteral("altriRedditi"));
    m_altriRedditi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_altriRedditi->addAction(BvIcon("euro").toQIcon(16, BvColors::textMut()), QLineEdit::LeadingPosition);
    // Stores the text as typed, unparsed, and emits modificato() without refreshing the form.
    connect(m_altriRedditi, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_stato.altriRedditi = t;
        Q_EMIT modificato();
    });
    col->addWidget(ProfiloUi::nota(QStringLiteral(
        "Stipendio da dipendente, pensione o affitti: l’IRPEF è a scaglioni, quindi serve a capire in quale scaglione "
        "cade il reddito della tua partita IVA. Non entra negli importi: quelli restano la sola quota di libera "
        "professione. Lascialo vuoto se la partita IVA è il tuo unico reddito.")));
    return w;
}

void FormProfiloFiscale::carica(const ProfiloInModifica& stato)
{
    // The module is part of the state and is replaced too. _cassaBlock() may run later and reads
    // it from m_stato, so `stato` must have the module this form was built with.
    m_stato = stato;
    // The fields are written with signals blocked, so a load emits neither modificato() nor
    // partitaIvaCambiata(). The two guarded fields may not exist: one depends on the module, the
    // other on the pension block having been built.
    const QSignalBlocker b1(m_nomeSocieta);
    m_nomeSocieta->setText(m_stato.ragioneSociale);
    if (m_piva) {
        const QSignalBlocker b2(m_piva);
        m_piva->setText(m_stato.pIva);
    }
    if (m_altriRedditi) {
        const QSignalBlocker b3(m_altriRedditi);
        m_altriRedditi->setText(m_stato.altriRedditi);
    }
    aggiorna();
}

void FormProfiloFiscale::impostaNome(const QString& nome)
{
    m_stato.ragioneSociale = nome;
    // Rewriting an equal text would move the cursor, which matters when the name comes back from
    // another field while the user is typing here. The state is set in either case, and no signal
    // is emitted.
    if (m_nomeSocieta->text() != nome) {
        const QSignalBlocker b(m_nomeSocieta);
        m_nomeSocieta->setText(nome);
    }
}

void FormProfiloFiscale::impostaPartitaIva(const QString& piva)
{
    // With a field, setText() stores the number through the textChanged handler and emits both
    // signals, unless the text is unchanged. Without one, the state is set silently.
    if (m_piva)
        m_piva->setText(piva);
    else
        m_stato.pIva = piva;
}

void FormProfiloFiscale::cambia()
{
    // Refreshing first means that listeners of modificato() find the blocks and values already
    // matching the state.
    aggiorna();
    Q_EMIT modificato();
}

// Brings the whole form in line with m_stato and can be called at any time, even while hidden. It
// emits no signal of its own, which lets carica() use it without reporting a change.
void FormProfiloFiscale::aggiorna()
{
    m_tipi->setSelected(ProfiloUi::indiceRegime(m_stato.tipo));
    // The block has to be made before its visibility and values are set below. While the form is
    // hidden nothing is built, and showEvent() calls back here.
    if (m_stato.bloccoForfettario() && isVisible())
        assicuraForfettario();
    if (m_stato.bloccoCassa() && isVisible())
        assicuraCassa();
    m_bloccoSocieta->setVisible(m_stato.bloccoSocieta());
    m_bloccoIva->setVisible(m_stato.bloccoIva());

    if (m_bloccoForf) {
        m_bloccoForf->setVisible(m_stato.bloccoForfettario());
        m_attivita->setValue(m_stato.coeffKey);
        m_startup->setOn(m_stato.startup);
        const std::optional<QString> impostato = m_stato.testoImpostato();
        m_rigaImpostato->setVisible(impostato.has_value());
        if (impostato)
            m_impostato->setText(*impostato);
    }
    m_forma->setValue(m_stato.formaSocietaria);
    if (m_bloccoCassa)
        aggiornaCassa();

    // The monthly tile is 0; any other period selects tile 1.
    m_periodi->setSelected(m_stato.periodicita == PeriodicitaIva::mensile ? 0 : 1);
    if (m_opzione) {
        m_opzione->setVisible(m_stato.interruttoreOpzione());
        m_opzione->setOn(m_stato.perOpzione);
    }
}

void FormProfiloFiscale::aggiornaCassa()
{
    const RatesConfig& rates = RatesService::instance().config();
    m_bloccoCassa->setVisible(m_stato.bloccoCassa());
    m_cassaScelta->setValue(voceCassaCorrente(rates, m_stato.cassa, m_stato.fondoId).chiave);
    // Looked up once and shared by the note, the birth date and the rates, so they all describe
    // the same fund.
    const auto fondo = m_stato.fondo(rates);
    m_notaFondo->setVisible(fondo.has_value());
    m_notaFondo->setText(fondo ? notaCassaProfessionale(*fondo) : QString());
    if (m_bloccoNascita) {
        const bool nascita = m_stato.dataNascitaRichiesta(rates);
        m_bloccoNascita->setVisible(nascita);
        if (nascita) {
            m_testoNascita->setText(m_stato.dataNascita ? m_stato.dataNascita->toString(QStringLiteral("dd/MM/yyyy"))
                                                        : QStringLiteral("Tocca per indicarla"));
            m_testoNascita->setColor(m_stato.dataNascita ? BvColors::white : BvColors::textMut());
            // The fund is dereferenced without a test, so this relies on dataNascitaRichiesta()
            // being true only when there is one. Today's date is passed in because the note
            // depends on it as well as on the birth date.
            m_notaFranchigia->setText(notaFranchigiaCassa(*fondo, m_stato.dataNascita, Platform::clock().now().date()));
        }
    }
    if (m_bloccoAliquota)
        aggiornaAliquote(fondo);
    m_tutela->setVisible(m_stato.interruttoreTutela(rates));
    m_tutela->setTitle(m_stato.titoloTutela(rates));
    m_tutela->setOn(m_stato.altraTutela);
    if (m_avvisoTutela)
        m_avvisoTutela->setVisible(m_stato.avvisoTutela(rates));
    m_riduzione->setVisible(m_stato.interruttoreRiduzione(rates));
    m_riduzione->setOn(m_stato.riduzione35);
    m_notaOrdinario->setVisible(m_stato.bloccoOrdinario());
    if (m_bloccoAltriRedditi)
        m_bloccoAltriRedditi->setVisible(m_stato.bloccoAltriRedditi());
}

// Keeps the rate drop-down matched to the fund, then shows the details of the current rate. The
// drop-down is replaced only when the fund changes, so choosing another rate keeps the same
// widget.
void FormProfiloFiscale::aggiornaAliquote(const std::optional<CassaProfessionale>& fondo)
{
    const QList<AliquotaCassa> aliquote = vociAliquota(fondo);
    // Empty when there is no fund or it has no rates. Going from no fund to "x" with two rates
    // changes the key from empty to "x" and builds a drop-down; a second refresh finds "x" again
    // and keeps it; a fund without rates makes the key empty and removes it.
    const QString chiave = fondo && !aliquote.isEmpty() ? m_stato.fondoId.value_or(QString()) : QString();
    // A new fund gets a new drop-down: its rates are other entries.
    if (chiave != m_fondoAliquote || (!m_aliquota && !chiave.isEmpty())) {
        m_fondoAliquote = chiave;
        if (m_aliquota) {
            // deleteLater() acts only once control returns to the event loop, so the old drop-down
            // is hidden now to keep it from showing beside the new one.
            m_aliquota->hide();
            m_aliquota->deleteLater();
            m_aliquota = nullptr;
        }
        if (!chiave.isEmpty()) {
            QList<BvSceltaVoce> voci;
            for (const AliquotaCassa& a : aliquote)
                voci << BvSceltaVoce{a.id, a.nome};
            m_aliquota = new BvScelta(QString(), voci, [this](const QVariant& v) {
                m_stato.scegliAliquota(m_stato.fondo(RatesService::instance().config()), v.toString());
                cambia();
            });
            m_aliquota->setObjectName(QStringLiteral("sceltaAliquota"));
            m_postoAliquota->insertWidget(1, m_aliquota);
        }
    }
    m_bloccoAliquota->setVisible(m_stato.sceltaAliquota(RatesService::instance().config()));
    // With no rates the drop-down has just been removed or was never made, so the lines below
    // would follow a null pointer.
    if (aliquote.isEmpty())
        return;
    // The current rate depends on m_stato.altraTutela as well as on the chosen id, so flipping
    // that switch can change the selection, the note and the warning here.
    const std::optional<QString> corrente = aliquotaCorrente(fondo, m_stato.aliquotaId, m_stato.altraTutela);
    m_aliquota->setValue(corrente.value_or(QString()));
    const auto scelta = fondo->aliquotaPerId(corrente);
    m_chiSpetta->setVisible(scelta && !scelta->chiSpetta.isEmpty());
    m_chiSpetta->setText(scelta ? scelta->chiSpetta : QString());
    m_avvisoAliquota->setVisible(scelta && scelta->daRichiedere);
}

void FormProfiloFiscale::onSearch(const QString& testo)
{
    // Each search replaces the whole list, so the entries shown belong to the latest text.
    m_voci = cercaAteco(testo);
    mostraRisultati();
}

void FormProfiloFiscale::mostraRisultati()
{
    ProfiloUi::mostraVoci(
        m_risultati, m_voci,
        [this](const AtecoVoce& v) { return m_stato.sottotitoloVoce(v, RatesService::instance().config()); },
        [this](const AtecoVoce& v) { pickVoce(v); });
}

void FormProfiloFiscale::pickVoce(const AtecoVoce& voce)
{
    if (QWidget* f = focusWidget())
        f->clearFocus();
    // The entry is used before m_voci is cleared: `voce` may refer to an element of that list and
    // would be left dangling.
    m_stato.scegliVoce(voce);
    m_voci.clear();
    // Later: the tapped row lives in the list being emptied.
    QTimer::singleShot(0, this, [this] {
        {
            // Unblocked, clear() would start a search for the empty text and could refill m_voci.
            // The blocker ends with the inner scope, before the emptied list is shown.
            const QSignalBlocker b(m_cerca);
            m_cerca->clear();
        }
        mostraRisultati();
    });
    cambia();
}

QCoro::Task<> FormProfiloFiscale::scegliNascita()
{
    // The form can be destroyed while the date dialog is open, so this guarded pointer is what
    // tells the coroutine, once resumed, whether its members still exist.
    QPointer<FormProfiloFiscale> self(this);
    const QDate oggi = Platform::clock().now().date();
    // Without a stored date the dialog opens 40 years back, with the day capped at 28 so that the
    // date exists in any month. On 31/03/2030 it opens at 28/03/1990 and accepts 01/01/1930 to
    // 31/12/2014, so a person who turns 16 later that year can still be entered.
    const QDate iniziale = m_stato.dataNascita.value_or(
        QDate(oggi.year() - 40, oggi.month(), std::min(oggi.day(), 28)));
    const std::optional<QDate> d = co_await BvSceltaData::chiedi(this, QStringLiteral("La tua data di nascita"),
                                                                 QStringLiteral("Data di nascita"),
                                                                 QDate(oggi.year() - 100, 1, 1),
                                                                 QDate(oggi.year() - 16, 12, 31), iniziale);
    // `self` is tested before any member is touched; a cancelled dialog leaves the stored date as
    // it was and emits nothing.
    if (!self || !d)
        co_return;
    m_stato.dataNascita = *d;
    cambia();
}
