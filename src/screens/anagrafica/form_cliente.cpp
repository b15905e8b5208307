#include "screens/anagrafica/form_cliente.h"

#include "core/errors.h"
#include "core/rules/codice_destinatario.h"
#include "core/rules/identificativi_fiscali.h"
#include "screens/anagrafica/cerca_impresa_screen.h"
#include "screens/comuni/modifiche_non_salvate.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "services/anagrafica/clienti_service.h"
#include "services/anagrafica/company_service.h"
#include "services/anagrafica/vies_service.h"
#include "services/comuni/messaggio_errore.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_overlay.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

using CodiceDestinatario::kNessuno;

QString nomePaese(const QString& codice)
{
    for (const StatoVies& s : statiVies())
        if (s.codice == codice)
            return s.nome;
    return {};
}

bool statoMembro(const QString& codice)
{
    return !nomePaese(codice).isEmpty();
}

// Fields side by side, held at the top: a field that shows a message under
// itself grows to the whole wrapped text, and its neighbour stays level with it.
QHBoxLayout* riga(std::initializer_list<std::pair<QWidget*, int>> campi)
{
    auto* r = new QHBoxLayout;
    r->setSpacing(10);
    for (const auto& [w, stretch] : campi)
        r->addWidget(w, stretch, Qt::AlignTop);
    return r;
}

// The VIES outcome box: green for a registered number, amber otherwise.
class BoxEsito : public QWidget
{
public:
    void setColore(const QColor& c)
    {
        m_colore = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(bvAlpha(m_colore, 0.45), 1));
        p.setBrush(bvAlpha(m_colore, 0.10));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QColor m_colore = BvColors::green;
};

QPushButton* conIcona(QPushButton* b, BvIcon icona)
{
    b->setIcon(icona.toQIcon(18, BvColors::pink));
    b->setIconSize(QSize(18, 18));
    return b;
}

} // namespace

FormCliente::FormCliente(std::optional<ClienteAnagrafica> cliente, QWidget* parent)
    : QWidget(parent), m_cliente(std::move(cliente)), m_esistente(m_cliente && !m_cliente->id.isEmpty())
{
    setObjectName(QStringLiteral("formCliente"));
    const ClienteAnagrafica c = m_cliente.value_or(ClienteAnagrafica());
    const QString paese = m_cliente ? c.nazione.trimmed().toUpper() : QString();
    const QString paeseIniziale = paese.isEmpty() ? QStringLiteral("IT") : paese;
    m_sceltaPaese = statoMembro(paeseIniziale) ? paeseIniziale : kAltro;

    m_contenuto = new QWidget;
    auto* col = new QVBoxLayout(m_contenuto);
    col->setContentsMargins(22, 22, 22, 26);
    col->setSpacing(12);

    m_titolo = new BvLabel(m_esistente ? QStringLiteral("Modifica cliente") : QStringLiteral("Nuovo cliente"),
                           {20, 800});
    auto* testata = new QHBoxLayout;
    testata->addWidget(m_titolo, 1);
    m_chiudi = new BvIconButton("close", 22, BvColors::textDim(), QStringLiteral("Chiudi"), [this] { chiudi(); });
    m_chiudi->setObjectName(QStringLiteral("chiudiForm"));
    testata->addWidget(m_chiudi, 0, Qt::AlignTop);
    col->addLayout(testata);

    if (m_esistente) {
        m_estratto = conIcona(BvButtons::outlined(QStringLiteral("Estratto conto (le sue fatture)")), "receipt_long");
        m_estratto->setObjectName(QStringLiteral("estrattoConto"));
        connect(m_estratto, &QPushButton::clicked, this, [this] {
            // The sheet steps aside while the statement page is up, as for the register search.
            QPointer<BvOverlay> sheet;
            for (QWidget* w = parentWidget(); w && !sheet; w = w->parentWidget())
                sheet = qobject_cast<BvOverlay*>(w);
            auto* pagina = new EstrattoClienteScreen(m_cliente.value_or(ClienteAnagrafica()), false);
            if (sheet) {
                sheet->hide();
                connect(pagina, &QObject::destroyed, sheet, [sheet] {
                    if (sheet && !sheet->isFinished())
                        sheet->show();
                });
            }
            BvNavigator::push(this, pagina);
        });
        col->addWidget(m_estratto);
    }
    m_cercaImpresa = conIcona(BvButtons::outlined(QStringLiteral("Cerca da P.IVA o nome (registro imprese)")),
                              "travel_explore");
    m_cercaImpresa->setObjectName(QStringLiteral("cercaDaRegistro"));
    connect(m_cercaImpresa, &QPushButton::clicked, this, [this] { cercaImpresa(); });
    col->addWidget(m_cercaImpresa);

    auto campo = [](const QString& label, const QString& valore) {
        auto* f = new BvCampo(label);
        f->edit()->setText(valore);
        return f;
    };
    m_denom = campo(QStringLiteral("Denominazione / Nome"), c.denominazione);
    col->addWidget(m_denom);
    m_piva = campo(QStringLiteral("P.IVA"), c.piva.value_or(QString()));
    m_piva->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_cf = campo(QStringLiteral("Cod. fiscale"), c.codiceFiscale.value_or(QString()));
    col->addLayout(riga({{m_piva, 1}, {m_cf, 1}}));
    m_erroreId = new BvLabel(QString(), {12.5, 500, BvColors::red, 1.35});
    m_erroreId->setObjectName(QStringLiteral("erroreIdentificativi"));
    m_erroreId->setWordWrap(true);
    m_erroreId->setTextFormat(Qt::PlainText);
    m_erroreId->hide();
    col->addWidget(m_erroreId);
    // Checked once the field is left and again when saving; typing clears the refusal.
    for (BvCampo* f : {m_piva, m_cf}) {
        connect(f->edit(), &QLineEdit::editingFinished, this, [this] { controllaIdentificativi(); });
        connect(f->edit(), &QLineEdit::textEdited, m_erroreId, &QWidget::hide);
    }

    m_completa = BvButtons::text(QStringLiteral("Completa dalla P.IVA (PEC, SDI, indirizzo)"));
    m_completa->setObjectName(QStringLiteral("completaDaPiva"));
    m_attesaCompleta = new BvAttesaBottone(m_completa, BvAttesaBottone::Posto::Icona, "auto_fix_high", BvColors::pink);
    connect(m_completa, &QPushButton::clicked, this, [this] { completaDaPiva(); });
    col->addWidget(m_completa, 0, Qt::AlignLeft);

    m_ind = campo(QStringLiteral("Indirizzo"), c.indirizzo);
    col->addWidget(m_ind);
    m_cap = campo(QStringLiteral("CAP"), c.cap);
    m_cap->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_cap->setFixedWidth(96);
    m_comune = campo(QStringLiteral("Comune"), c.comune);
    m_prov = campo(QStringLiteral("Prov"), c.provincia);
    m_prov->setFixedWidth(76);
    col->addLayout(riga({{m_cap, 0}, {m_comune, 1}, {m_prov, 0}}));

    col->addWidget(selettorePaeseWidget());

    m_codDest = campo(QStringLiteral("Codice destinatario (SdI)"), m_cliente ? c.codiceDestinatario : kNessuno);
    m_pec = campo(QStringLiteral("PEC (opz.)"), c.pec.value_or(QString()));
    col->addLayout(riga({{m_codDest, 1}, {m_pec, 1}}));
    connect(m_codDest->edit(), &QLineEdit::editingFinished, this, [this] { controllaIdentificativi(); });
    m_email = campo(QStringLiteral("Email (opz.)"), c.email.value_or(QString()));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_tel = campo(QStringLiteral("Telefono (opz.)"), c.telefono.value_or(QString()));
    m_tel->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addLayout(riga({{m_email, 1}, {m_tel, 1}}));

    // The buttons and the save outcome stay below the scrolling fields, where no snack bar covers them.
    auto* piede = m_piede = new QWidget;
    piede->setObjectName(QStringLiteral("piedeForm"));
    auto* pcol = new QVBoxLayout(piede);
    pcol->setContentsMargins(22, 8, 22, 16);
    pcol->setSpacing(8);
    m_erroreSalva = new BvLabel(QString(), {13, 500, BvColors::red, 1.35});
    m_erroreSalva->setObjectName(QStringLiteral("erroreSalvataggio"));
    m_erroreSalva->setWordWrap(true);
    m_erroreSalva->setTextFormat(Qt::PlainText);
    m_erroreSalva->hide();
    pcol->addWidget(m_erroreSalva);
    auto* bottoni = new QHBoxLayout;
    bottoni->setSpacing(10);
    m_annulla = BvButtons::outlined(QStringLiteral("Annulla"));
    m_annulla->setObjectName(QStringLiteral("annullaForm"));
    m_annulla->setMinimumHeight(52);
    connect(m_annulla, &QPushButton::clicked, this, [this] { chiudi(); });
    bottoni->addWidget(m_annulla, 1);
    m_salva = BvButtons::raised(QStringLiteral("Salva cliente"));
    m_salva->setObjectName(QStringLiteral("salvaCliente"));
    m_salva->setMinimumHeight(52);
    m_attesaSalva = new BvAttesaBottone(m_salva, BvAttesaBottone::Posto::Etichetta);
    connect(m_salva, &QPushButton::clicked, this, [this] { salva(); });
    bottoni->addWidget(m_salva, 2);
    pcol->addLayout(bottoni);

    m_scroll = bvScorrimento(m_contenuto);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_scroll, 1);
    outer->addWidget(piede);

    aggiornaPaese();
    for (QLineEdit* e : campi())
        m_iniziali << e->text();
    m_paeseIniziale = m_sceltaPaese;
    if (!m_esistente)
        m_idNuovo = ClientiService::nuovoIdCliente();
    setFocusProxy(m_denom->edit());
}

QList<QLineEdit*> FormCliente::campi() const
{
    QList<QLineEdit*> out;
    for (BvCampo* f :
         {m_denom, m_piva, m_cf, m_ind, m_cap, m_comune, m_prov, m_codDest, m_pec, m_email, m_tel, m_sigla})
        out << f->edit();
    return out;
}

bool FormCliente::modificato() const
{
    if (m_sceltaPaese != m_paeseIniziale)
        return true;
    const QList<QLineEdit*> c = campi();
    for (qsizetype i = 0; i < c.size(); ++i)
        if (c[i]->text() != m_iniziali.value(i))
            return true;
    return false;
}

QString FormCliente::erroreIdentificativi() const
{
    return m_erroreId->isHidden() ? QString() : m_erroreId->text();
}

QString FormCliente::erroreSalvataggio() const
{
    return m_erroreSalva->isHidden() ? QString() : m_erroreSalva->text();
}

// Italian identifiers only: a foreign client's VAT number follows its own country's rules.
bool FormCliente::controllaIdentificativi()
{
    std::optional<QString> errore;
    std::optional<QString> erroreCodice;
    QLineEdit* campo = nullptr;
    if (!estero()) {
        if ((errore = IdentificativiFiscali::errorePartitaIva(m_piva->edit()->text())))
            campo = m_piva->edit();
        else if ((errore = IdentificativiFiscali::erroreCodiceFiscale(m_cf->edit()->text())))
            campo = m_cf->edit();
        // The code has a row of its own: its refusal stands under it, not under the VAT number.
        if ((erroreCodice = CodiceDestinatario::errore(m_codDest->edit()->text())) && !campo)
            campo = m_codDest->edit();
    }
    m_erroreId->setText(errore.value_or(QString()));
    m_erroreId->setVisible(errore.has_value());
    m_codDest->setErrore(erroreCodice.value_or(QString()));
    if (campo && !campo->hasFocus() && !m_piva->edit()->hasFocus() && !m_cf->edit()->hasFocus() &&
        !m_codDest->edit()->hasFocus())
        m_scroll->ensureWidgetVisible(campo);
    m_campoErrato = campo;
    return !errore && !erroreCodice;
}

QString FormCliente::erroreCodiceDestinatario() const
{
    return m_codDest->errore();
}

void FormCliente::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        chiudi();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> FormCliente::chiudi()
{
    if (m_chiedendo || m_salvando)
        co_return;
    QPointer<FormCliente> self(this);
    if (modificato()) {
        m_chiedendo = true;
        const bool scarta = co_await ModificheNonSalvate::confermaUscita(this);
        if (!self)
            co_return;
        m_chiedendo = false;
        if (!scarta)
            co_return;
    }
    Q_EMIT annullato();
}

QWidget* FormCliente::selettorePaeseWidget()
{
    QList<StatoVies> stati = statiVies();
    std::sort(stati.begin(), stati.end(), [](const StatoVies& a, const StatoVies& b) { return a.nome < b.nome; });
    QList<BvSceltaVoce> voci;
    for (const StatoVies& s : stati)
        voci.append({s.codice, s.nome + QStringLiteral(" (") + s.codice + u')'});
    voci.append({kAltro, QStringLiteral("Altro (fuori UE)")});

    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* r = new QHBoxLayout;
    r->setSpacing(10);
    auto* sceltaCol = new QVBoxLayout;
    sceltaCol->setSpacing(6);
    sceltaCol->addWidget(new BvLabel(QStringLiteral("Paese"), {13, 500, BvColors::lavender}));
    m_paese = new BvScelta(m_sceltaPaese, voci, [this](const QVariant& v) { scegliPaese(v.toString()); });
    m_paese->setObjectName(QStringLiteral("selettorePaese"));
    sceltaCol->addWidget(m_paese, 0, Qt::AlignLeft);
    sceltaCol->addStretch(1);
    r->addLayout(sceltaCol);

    const QString paese = m_cliente ? m_cliente->nazione.trimmed().toUpper() : QString();
    m_sigla = new BvCampo(QStringLiteral("Sigla"));
    m_sigla->edit()->setMaxLength(2);
    m_sigla->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_sigla->edit()->setText(m_sceltaPaese == kAltro ? paese : QString());
    m_sigla->setFixedWidth(96);
    connect(m_sigla->edit(), &QLineEdit::textChanged, this, [this] {
        allineaCodiceDestinatario();
        aggiornaPaese();
    });
    r->addWidget(m_sigla, 0, Qt::AlignTop);
    r->addStretch(1);
    col->addLayout(r);

    m_nota = new BvFascia("public",
                          QStringLiteral("Cliente estero: in fattura elettronica il codice destinatario è XXXXXXX."),
                          BvColors::indigo);
    m_nota->setObjectName(QStringLiteral("notaEstero"));
    col->addWidget(m_nota);
    m_bloccoVies = costruisciBloccoVies();
    col->addWidget(m_bloccoVies);
    return w;
}

QWidget* FormCliente::costruisciBloccoVies()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("bloccoVies"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_vies = BvButtons::outlined(QStringLiteral("Verifica la P.IVA nel VIES"));
    m_vies->setObjectName(QStringLiteral("verificaVies"));
    m_attesaVies = new BvAttesaBottone(m_vies, BvAttesaBottone::Posto::Icona, "verified", BvColors::pink);
    connect(m_vies, &QPushButton::clicked, this, [this] { verificaVies(); });
    col->addWidget(m_vies);

    auto* box = new BoxEsito;
    box->setObjectName(QStringLiteral("esitoVies"));
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(14, 12, 14, 12);
    b->setSpacing(4);
    m_esitoTesto = new BvLabel(QString(), {13, 600, BvColors::white, 1.4});
    m_esitoTesto->setWordWrap(true);
    m_esitoNome = new BvLabel(QString(), {13, 400, BvColors::textDim(), 1.35});
    m_esitoNome->setWordWrap(true);
    m_esitoData = new BvLabel(QString(), {11.5, 400, BvColors::textMut()});
    b->addWidget(m_esitoTesto);
    b->addWidget(m_esitoNome);
    b->addWidget(m_esitoData);
    m_esitoBox = box;
    box->hide();
    col->addWidget(box);
    return w;
}

QString FormCliente::titolo() const
{
    return m_titolo->text();
}

QLineEdit* FormCliente::denominazione() const
{
    return m_denom->edit();
}
QLineEdit* FormCliente::piva() const
{
    return m_piva->edit();
}
QLineEdit* FormCliente::codiceFiscale() const
{
    return m_cf->edit();
}
QLineEdit* FormCliente::indirizzo() const
{
    return m_ind->edit();
}
QLineEdit* FormCliente::cap() const
{
    return m_cap->edit();
}
QLineEdit* FormCliente::comune() const
{
    return m_comune->edit();
}
QLineEdit* FormCliente::provincia() const
{
    return m_prov->edit();
}
QLineEdit* FormCliente::codiceDestinatario() const
{
    return m_codDest->edit();
}
QLineEdit* FormCliente::pec() const
{
    return m_pec->edit();
}
QLineEdit* FormCliente::email() const
{
    return m_email->edit();
}
QLineEdit* FormCliente::telefono() const
{
    return m_tel->edit();
}
QLineEdit* FormCliente::sigla() const
{
    return m_sigla->edit();
}
QWidget* FormCliente::campoSigla() const
{
    return m_sigla;
}
QWidget* FormCliente::notaEstero() const
{
    return m_nota;
}

QString FormCliente::paeseEffettivo() const
{
    return m_sceltaPaese == kAltro ? m_sigla->edit()->text().trimmed().toUpper() : m_sceltaPaese.trimmed().toUpper();
}

bool FormCliente::estero() const
{
    const QString p = paeseEffettivo();
    return !p.isEmpty() && p != QLatin1String("IT");
}

void FormCliente::scegliPaese(const QString& codice)
{
    m_sceltaPaese = codice.isEmpty() ? QStringLiteral("IT") : codice;
    m_paese->setValue(m_sceltaPaese);
    m_esito.reset();
    allineaCodiceDestinatario();
    aggiornaPaese();
}

void FormCliente::allineaCodiceDestinatario()
{
    const QString attuale = m_codDest->edit()->text();
    const QString allineato = CodiceDestinatario::allineato(attuale, estero());
    if (allineato != attuale)
        m_codDest->edit()->setText(allineato);
}

void FormCliente::aggiornaPaese()
{
    m_sigla->setVisible(m_sceltaPaese == kAltro);
    m_nota->setVisible(estero());
    m_bloccoVies->setVisible(estero() && paeseVies(paeseEffettivo()));
    mostraEsitoVies();
    updateGeometry();
}

QString FormCliente::dataOra(const QDateTime& t)
{
    auto due = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QDate d = t.date();
    const QTime o = t.time();
    return due(d.day()) + u'/' + due(d.month()) + u'/' + QString::number(d.year()) + u' ' + due(o.hour()) + u':' +
           due(o.minute());
}

void FormCliente::mostraEsitoVies()
{
    m_esitoBox->setVisible(bool(m_esito));
    if (!m_esito)
        return;
    static_cast<BoxEsito*>(m_esitoBox)->setColore(m_esito->valido ? BvColors::green : BvColors::amber);
    m_esitoTesto->setText(
        m_esito->partitaIvaCompleta() +
        (m_esito->valido ? QStringLiteral(" è iscritta al VIES: puoi fatturare non imponibile (N3.2).")
                         : QStringLiteral(" NON risulta iscritta al VIES. L'operazione è imponibile: l'IVA la devi "
                                          "addebitare tu.")));
    m_esitoNome->setText(m_esito->denominazione);
    m_esitoNome->setVisible(!m_esito->denominazione.isEmpty());
    m_esitoData->setText(QStringLiteral("Verificata il ") + dataOra(m_esito->verificatoIl) +
                         (m_esito->daCache ? QStringLiteral(" (verifica salvata)") : QString()));
}

QString FormCliente::testoEsitoVies() const
{
    if (!m_esito)
        return {};
    QStringList righe{m_esitoTesto->text()};
    if (!m_esitoNome->isHidden())
        righe << m_esitoNome->text();
    righe << m_esitoData->text();
    return righe.join(u'\n');
}

void FormCliente::snack(const QString& testo)
{
    BvSnack::show(this, testo, 4s);
}

QSize FormCliente::sizeHint() const
{
    // Room for the foreign-client note and the VIES block too: the sheet is
    // laid out when it opens and does not grow when they appear.
    const QSize c = m_contenuto->sizeHint();
    return QSize(c.width(), c.height() + 220 + m_piede->sizeHint().height());
}

QCoro::Task<> FormCliente::verificaVies()
{
    if (m_verificando)
        co_return;
    const QString numero = m_piva->edit()->text().trimmed();
    if (numero.isEmpty()) {
        snack(QStringLiteral("Scrivi prima la P.IVA del cliente."));
        co_return;
    }
    QPointer<FormCliente> self(this);
    m_verificando = true;
    m_attesaVies->setOccupato(true);
    try {
        const EsitoVies esito = co_await ViesService::instance().verifica(paeseEffettivo(), numero);
        if (!self)
            co_return;
        m_esito = esito;
        if (esito.valido && !esito.denominazione.isEmpty() && m_denom->edit()->text().trimmed().isEmpty())
            m_denom->edit()->setText(esito.denominazione);
        mostraEsitoVies();
    } catch (const ViesException& e) {
        if (self)
            snack(e.messaggio());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[clienti] verifica VIES interrotta:" << errorText(e);
    }
    if (!self)
        co_return;
    m_verificando = false;
    m_attesaVies->setOccupato(false);
}

QCoro::Task<> FormCliente::completaDaPiva()
{
    if (m_cercando)
        co_return;
    const QString numero = m_piva->edit()->text().trimmed();
    if (numero.isEmpty()) {
        snack(QStringLiteral("Scrivi prima la P.IVA del cliente."));
        co_return;
    }
    if (estero()) {
        const QString nome = nomePaese(paeseEffettivo());
        snack(QStringLiteral("Questo cerca nel registro imprese italiano. Per un cliente ") +
              (nome.isEmpty() ? QStringLiteral("estero") : nome) + QStringLiteral(" usa la verifica VIES qui sotto."));
        co_return;
    }
    QPointer<FormCliente> self(this);
    m_cercando = true;
    m_attesaCompleta->setOccupato(true);
    QString messaggio;
    try {
        const std::optional<CompanyResult> r = co_await CompanyService::instance().perPiva(numero);
        if (!self)
            co_return;
        if (!r) {
            messaggio = QStringLiteral("Nessun dato pubblico trovato per questa P.IVA.");
        } else {
            QStringList presi;
            auto riempi = [&presi](BvCampo* f, const QString& valore, const QString& nome, bool ancheNessuno = false) {
                const QString v = valore.trimmed();
                const QString attuale = f->edit()->text().trimmed();
                if (v.isEmpty() || !(attuale.isEmpty() || (ancheNessuno && attuale == kNessuno)))
                    return;
                f->edit()->setText(v);
                presi << nome;
            };
            riempi(m_denom, r->denominazione, QStringLiteral("denominazione"));
            riempi(m_cf, r->codiceFiscale.value_or(QString()), QStringLiteral("codice fiscale"));
            riempi(m_ind, r->indirizzo, QStringLiteral("indirizzo"));
            riempi(m_cap, r->cap, QStringLiteral("CAP"));
            riempi(m_comune, r->comune, QStringLiteral("comune"));
            riempi(m_prov, r->provincia, QStringLiteral("provincia"));
            riempi(m_codDest, r->sdiCode.value_or(QString()), QStringLiteral("codice SDI"), true);
            riempi(m_pec, r->pec.value_or(QString()), QStringLiteral("PEC"));
            messaggio = presi.isEmpty() ? QStringLiteral("Era già tutto compilato: niente da aggiungere.")
                                        : QStringLiteral("Recuperati: ") + presi.join(QStringLiteral(", ")) +
                                              QStringLiteral(". Controlla e salva.");
        }
    } catch (const CompanyException& e) {
        messaggio = e.messaggio();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[clienti] recupero dal registro non riuscito:" << errorText(e);
        messaggio = QStringLiteral("Recupero non riuscito.");
    }
    if (!self)
        co_return;
    snack(messaggio);
    m_cercando = false;
    m_attesaCompleta->setOccupato(false);
}

QCoro::Task<> FormCliente::cercaImpresa()
{
    QPointer<FormCliente> self(this);
    // The sheet keeps the focus to itself while shown: it steps aside while the search page is up.
    QPointer<BvOverlay> sheet;
    for (QWidget* w = parentWidget(); w && !sheet; w = w->parentWidget())
        sheet = qobject_cast<BvOverlay*>(w);
    if (sheet)
        sheet->hide();
    const std::optional<CompanyResult> r = co_await CercaImpresaScreen::apri(this);
    if (sheet && !sheet->isFinished())
        sheet->show();
    if (!self || !r)
        co_return;
    auto prendi = [](BvCampo* f, const QString& valore) {
        if (!valore.isEmpty())
            f->edit()->setText(valore);
    };
    prendi(m_denom, r->denominazione);
    prendi(m_piva, r->piva.value_or(QString()));
    prendi(m_cf, r->codiceFiscale.value_or(QString()));
    prendi(m_ind, r->indirizzo);
    prendi(m_cap, r->cap);
    prendi(m_comune, r->comune);
    prendi(m_prov, r->provincia);
    prendi(m_codDest, r->sdiCode.value_or(QString()));
    prendi(m_pec, r->pec.value_or(QString()));
}

QCoro::Task<> FormCliente::salva()
{
    if (m_salvando)
        co_return;
    if (m_denom->edit()->text().trimmed().isEmpty()) {
        m_denom->rifiuta(QStringLiteral("Inserisci la denominazione."));
        co_return;
    }
    // Outside the EU the country code is all an invoice has to say where the
    // client is: without one the client would silently become Italian.
    static const QRegularExpression dueLettere(QStringLiteral("^[A-Z]{2}$"));
    if (m_sceltaPaese == kAltro && !dueLettere.match(paeseEffettivo()).hasMatch()) {
        m_sigla->rifiuta(QStringLiteral("Scrivi la sigla del paese: due lettere, per esempio CH."));
        co_return;
    }
    if (!controllaIdentificativi()) {
        // The field the refusal is about, with the refusal under it in view.
        if (m_campoErrato == m_codDest->edit())
            m_codDest->rifiuta(m_codDest->errore());
        else if (m_campoErrato)
            bvPortaInVista(m_campoErrato, m_erroreId);
        co_return;
    }
    QPointer<FormCliente> self(this);
    m_salvando = true;
    m_attesaSalva->setOccupato(true);
    m_erroreSalva->hide();
    ClienteAnagrafica c;
    c.id = m_cliente ? m_cliente->id : QString();
    c.denominazione = m_denom->edit()->text();
    c.piva = m_piva->edit()->text();
    c.codiceFiscale = m_cf->edit()->text();
    c.indirizzo = m_ind->edit()->text();
    c.cap = m_cap->edit()->text();
    c.comune = m_comune->edit()->text();
    c.provincia = m_prov->edit()->text();
    c.codiceDestinatario = m_codDest->edit()->text();
    c.pec = m_pec->edit()->text();
    c.email = m_email->edit()->text();
    c.telefono = m_tel->edit()->text();
    const QString paese = paeseEffettivo();
    c.nazione = paese.isEmpty() ? QStringLiteral("IT") : paese;
    c.fonte = m_cliente ? m_cliente->fonte : QStringLiteral("manuale");
    try {
        if (m_esistente)
            co_await ClientiService::instance().salvaCliente(c);
        else
            co_await ClientiService::instance().creaCliente(m_idNuovo, c);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_salvando = false;
        m_attesaSalva->setOccupato(false);
        m_erroreSalva->setText(MessaggioErrore::perUtente(e, QStringLiteral("Cliente non salvato"), "anagrafica"));
        m_erroreSalva->show();
        co_return;
    }
    if (self)
        Q_EMIT salvato();
}
