#include "screens/profilo/attivita_card.h"

#include "screens/profilo/profilo_ui.h"
#include "screens/profilo/ricerca_per_piva.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"
#include "widgets/flusso_layout.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* corpoScorrevole(QWidget* contenuto)
{
    QScrollArea* scroll = bvScorrimento(contenuto);
    scroll->setMaximumHeight(380);
    scroll->setMinimumHeight(std::min(380, contenuto->sizeHint().height()));
    return scroll;
}

QString nomeAttivita(const QString& id)
{
    const auto a = OggettoSocialeService::attivitaById(id);
    return a ? a->nome : id;
}

} // namespace

AttivitaCard::AttivitaCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardAttivita"));
    m_ricerca = new RicercaPerPiva(this, DettaglioImpresa::attivita,
                                   QStringLiteral("Il registro imprese non risponde per questa partita IVA: usa "
                                                  "\"Leggi dalla visura\"."));
    connect(m_ricerca, &RicercaPerPiva::occupataCambiata, this, &AttivitaCard::aggiorna);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addLayout(ProfiloUi::testata(QStringLiteral("checklist"), QStringLiteral("Le tue attività")));
    col->addWidget(ProfiloUi::nota(
        QStringLiteral(
            "Segna le attività che rientrano nel tuo oggetto sociale. Servono a evitare di emettere una fattura "
            "per un'attività che il tuo statuto non prevede. Se non ne segni nessuna non viene applicato alcun "
            "blocco: in fattura vedrai tutte le attività."),
        BvColors::textDim()));
    m_visura = BvButtons::filled(QStringLiteral("Leggi dalla visura"));
    m_visura->setObjectName(QStringLiteral("leggiVisura"));
    new BvAttesaBottone(m_visura, BvAttesaBottone::Posto::Icona, BvIcon("document_scanner"));
    connect(m_visura, &QPushButton::clicked, this, [this] { Q_EMIT visuraRichiesta(); });
    col->addWidget(m_visura);
    col->addWidget(ProfiloUi::nota(QStringLiteral(
        "Foto o PDF della visura camerale o del certificato di attribuzione della partita IVA: leggo il codice ATECO e ti "
        "propongo le voci da segnare. Nulla viene aggiunto senza la tua conferma.")));
    m_registro = BvButtons::text(QStringLiteral("Oppure cerca nel registro imprese"));
    m_registro->setObjectName(QStringLiteral("cercaRegistro"));
    QFont f = m_registro->font();
    f.setUnderline(true);
    m_registro->setFont(f);
    connect(m_registro, &QPushButton::clicked, this, [this] { attivitaDaVisura(); });
    col->addWidget(m_registro, 0, Qt::AlignLeft);
    col->addWidget(ProfiloUi::nota(QStringLiteral(
        "Usa la partita IVA scritta nei dati per la fattura, e funziona solo per le imprese iscritte in Camera di "
        "Commercio: i professionisti non vi sono iscritti e non risultano.")));

    QStringList settori;
    QHash<QString, QList<AttivitaFatturabile>> perSettore;
    for (const AttivitaFatturabile& a : OggettoSocialeService::catalogoCompleto()) {
        if (!perSettore.contains(a.settore))
            settori << a.settore;
        perSettore[a.settore] << a;
    }
    for (const QString& settore : std::as_const(settori)) {
        col->addSpacing(4);
        col->addWidget(new BvOcchiello(settore));
        auto* gruppo = new QWidget;
        auto* flusso = new FlussoLayout(gruppo, 8);
        for (const AttivitaFatturabile& a : perSettore.value(settore)) {
            const QString id = a.id;
            auto* chip = new BvInterruttore(a.nome, false, [this, id] {
                if (m_segnate.contains(id))
                    m_segnate.remove(id);
                else
                    m_segnate.insert(id);
                aggiorna();
                Q_EMIT modificato();
            });
            chip->setObjectName(id);
            m_chips << chip;
            flusso->addWidget(chip);
        }
        col->addWidget(gruppo);
    }
    col->addSpacing(4);
    QWidget* info = ProfiloUi::riquadro(QStringLiteral("info_outline"), QString(), BvColors::pink, &m_info);
    m_info->setObjectName(QStringLiteral("infoAttivita"));
    col->addWidget(info);
    col->addWidget(
        ProfiloUi::nota(QStringLiteral("Per fatturare un'attività che non è nel tuo statuto va prima ampliato "
                                       "l'oggetto sociale in Camera di Commercio, col tuo commercialista.")));
    esterno->addWidget(new GlassCard(w));
    aggiorna();
}

void AttivitaCard::setSegnate(const QStringList& ids)
{
    m_segnate = QSet<QString>(ids.cbegin(), ids.cend());
    aggiorna();
}

QStringList AttivitaCard::oggettoSociale() const
{
    QStringList ids;
    for (const AttivitaFatturabile& a : OggettoSocialeService::catalogoCompleto())
        if (m_segnate.contains(a.id))
            ids << a.id;
    return ids;
}

bool AttivitaCard::cercandoRegistro() const
{
    return m_ricerca->occupata();
}

void AttivitaCard::setLeggendoVisura(bool leggendo)
{
    m_leggeVisura = leggendo;
    aggiorna();
}

void AttivitaCard::aggiorna()
{
    if (!m_info)
        return;
    for (BvInterruttore* c : std::as_const(m_chips))
        c->setOn(m_segnate.contains(c->objectName()));
    m_info->setText(m_segnate.isEmpty()
                        ? QStringLiteral("Nessuna attività segnata: nessun controllo in emissione.")
                        : QString::number(m_segnate.size()) +
                              QStringLiteral(" attività segnate: in fattura potrai scegliere solo queste."));
    m_visura->findChild<BvAttesaBottone*>()->setOccupato(m_leggeVisura);
    m_visura->setText(m_leggeVisura ? QStringLiteral("Sto leggendo…") : QStringLiteral("Leggi dalla visura"));
    m_registro->setEnabled(!cercandoRegistro());
    m_registro->setText(cercandoRegistro() ? QStringLiteral("Cerco nel registro imprese…")
                                           : QStringLiteral("Oppure cerca nel registro imprese"));
}

QCoro::Task<> AttivitaCard::attivitaDaVisura()
{
    return m_ricerca->cerca(m_piva, [this](CompanyResult impresa) {
        return proponiAttivita(OggettoSocialeService::deduciDaVisura(impresa.raw), QStringLiteral("registro imprese"));
    });
}

QCoro::Task<> AttivitaCard::proponiAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento,
                                            std::optional<QString> descrizione)
{
    if (deduzione.vuota()) {
        co_await dialogNessunaAttivita(deduzione, fonte, daDocumento, descrizione);
        co_return;
    }
    QStringList nuove;
    for (const QString& id : std::as_const(deduzione.ids)) {
        if (!m_segnate.contains(id))
            nuove << id;
    }
    if (nuove.isEmpty()) {
        BvSnack::show(this,
                      QStringLiteral("Nessuna nuova attività da aggiungere: quelle riconosciute sono già segnate."));
        co_return;
    }
    QPointer<AttivitaCard> self(this);
    auto* d = new BvDialog(this, QStringLiteral("Attività trovate nella visura"));
    d->setObjectName(QStringLiteral("attivitaTrovate"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (!deduzione.codiciLetti.isEmpty())
        col->addWidget(
            ProfiloUi::nota(QStringLiteral("ATECO letti: ") + deduzione.codiciLetti.join(QStringLiteral(", "))));
    for (const QString& id : std::as_const(nuove)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BvIconView("add_circle_outline", 18, BvColors::pink));
        auto* l = new BvLabel(nomeAttivita(id), {14, 600});
        l->setWordWrap(true);
        row->addWidget(l, 1);
        col->addLayout(row);
    }
    col->addWidget(ProfiloUi::nota(
        deduzione.daDescrizione
            ? QStringLiteral(
                  "Parte delle voci arriva dalla descrizione dell'attività e non dal codice ATECO: controllale "
                  "una per una. Le attività che hai già segnato non vengono toccate.")
            : QStringLiteral("Le attività che hai già segnato non vengono toccate. Dopo aver aggiunto, ricordati di "
                             "salvare il profilo.")));
    d->setContent(corpoScorrevole(body));
    d->addAction(QStringLiteral("Annulla"), 0);
    auto* aggiungi = d->addAction(QStringLiteral("Aggiungi ") + QString::number(nuove.size()), 1);
    aggiungi->setStyleSheet(QStringLiteral("font-weight: 800;"));
    const int r = co_await d->exec();
    if (!self || r != 1)
        co_return;
    for (const QString& id : std::as_const(nuove))
        m_segnate.insert(id);
    aggiorna();
    Q_EMIT modificato();
    BvSnack::show(this, QStringLiteral("Attività aggiunte: controllale e salva il profilo."));
}

QCoro::Task<> AttivitaCard::dialogNessunaAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento,
                                                  std::optional<QString> descrizione)
{
    const QString desc = descrizione.value_or(QString()).trimmed();
    const bool codiciLetti = !deduzione.codiciLetti.isEmpty();
    qDebug().noquote() << "oggetto sociale: nessuna attività dedotta da " + fonte + " · ateco letti: " +
                              (codiciLetti ? deduzione.codiciLetti.join(QStringLiteral(", "))
                                           : QStringLiteral("nessuno")) +
                              " · campi ricevuti: " + deduzione.campiRicevuti.join(QStringLiteral(", "));
    QString messaggio;
    if (daDocumento && codiciLetti)
        messaggio = QStringLiteral(
            "Il codice ATECO l'ho letto, ma non lo so ancora ricondurre alle voci qui sotto. Segna "
            "le attività a mano e segnalaci il codice qui sopra: lo aggiungiamo alla tabella.");
    else if (daDocumento)
        messaggio = QStringLiteral(
            "Il documento è stato letto ma non riporta alcun codice ATECO, quindi non c'è nulla da "
            "cui dedurre le attività. Riprova con la visura camerale o con il certificato di "
            "attribuzione della partita IVA, dove l'ATECO è sempre indicato, oppure segna le voci "
            "a mano.");
    else
        messaggio = QStringLiteral("Da ") + fonte +
                    QStringLiteral(
                        " non risulta un'attività che io sappia ricondurre alle voci qui sotto: il registro "
                        "imprese non restituisce il codice ATECO. Usa \"Leggi dalla visura\" qui sopra e carica "
                        "la visura o il certificato di attribuzione della partita IVA, oppure segna le voci a "
                        "mano.");
    auto* d = new BvDialog(this, QStringLiteral("Nessuna attività riconosciuta"));
    d->setObjectName(QStringLiteral("nessunaAttivita"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (daDocumento && codiciLetti) {
        col->addWidget(ProfiloUi::nota(QStringLiteral("Codice ATECO letto:")));
        col->addWidget(new BvLabel(deduzione.codiciLetti.join(QStringLiteral(", ")), {22, 800}));
        if (!desc.isEmpty()) {
            col->addWidget(ProfiloUi::nota(QStringLiteral("Attività dichiarata:")));
            col->addWidget(ProfiloUi::nota(desc, BvColors::white));
        }
    }
    col->addWidget(ProfiloUi::nota(messaggio, BvColors::textDim()));
    if (!daDocumento) {
        col->addWidget(ProfiloUi::nota(QStringLiteral("Campi ricevuti (solo i nomi):")));
        col->addWidget(ProfiloUi::nota(deduzione.campiRicevuti.isEmpty() ? QStringLiteral("nessuno")
                                                                         : deduzione.campiRicevuti.join(u'\n')));
    }
    d->setContent(corpoScorrevole(body));
    d->addAction(QStringLiteral("Ho capito"), 0);
    co_await d->exec();
}
