#include "screens/anagrafica/cerca_impresa_screen.h"

#include "core/errors.h"
#include "screens/anagrafica/impresa_delegate.h"
#include "services/anagrafica/company_service.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/schermo_pieno.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

CercaImpresaScreen::CercaImpresaScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("cercaImpresaScreen"));
    auto* corpo = new QWidget;
    auto* c = new QVBoxLayout(corpo);
    c->setContentsMargins(20, 4, 20, 0);
    c->setSpacing(0);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    m_campo = new QLineEdit;
    m_campo->setObjectName(QStringLiteral("campoCercaImpresa"));
    m_campo->setPlaceholderText(QStringLiteral("Nome azienda o P.IVA"));
    m_campo->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_campo->setMinimumHeight(48);
    // Filled and rounded, without a border.
    m_campo->setStyleSheet(QStringLiteral("QLineEdit#campoCercaImpresa { background: %1;"
                                          " border: none; border-radius: 16px; padding: 0 12px; color: white; }")
                               .arg(bvAlpha(BvColors::white, 0.08).name(QColor::HexArgb)));
    connect(m_campo, &QLineEdit::returnPressed, this, [this] {
        if (!m_occupato)
            cerca();
    });
    riga->addWidget(m_campo, 1);
    m_cerca = BvButtons::filled(QStringLiteral("Cerca"));
    m_cerca->setObjectName(QStringLiteral("bottoneCercaImpresa"));
    m_cerca->setMinimumSize(104, 48);
    m_attesa = new BvAttesaBottone(m_cerca, BvAttesaBottone::Posto::Etichetta);
    connect(m_cerca, &QPushButton::clicked, this, [this] { cerca(); });
    riga->addWidget(m_cerca);
    c->addLayout(riga);

    m_messaggio = new BvLabel(QString(), {12.5, 400, BvColors::textMut(), 1.35});
    m_messaggio->setObjectName(QStringLiteral("messaggioCercaImpresa"));
    m_messaggio->setWordWrap(true);
    m_messaggio->setContentsMargins(4, 10, 4, 0);
    m_messaggio->hide();
    c->addWidget(m_messaggio);
    c->addSpacing(14);

    m_modello = new QStandardItemModel(this);
    m_delegate = new ImpresaDelegate(this);
    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaImprese"));
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegate);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setMouseTracking(true);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    auto scegli = [this](const QModelIndex& i) {
        if (!i.isValid() || i.row() >= m_risultati.size())
            return;
        m_esito.consegna(m_risultati.at(i.row()));
        BvNavigator::pop(this);
    };
    connect(m_delegate, &ImpresaDelegate::toccato, this, scegli);
    connect(m_lista, &QListView::activated, this, scegli);
    c->addWidget(m_lista, 1);

    setChild(bvPaginaConBarra(new BvBarraTitolo(QStringLiteral("Cerca impresa")), corpo));
    setFocusProxy(m_campo);
}

CercaImpresaScreen::~CercaImpresaScreen()
{
    m_esito.consegna(std::nullopt);
}

QCoro::Task<std::optional<CompanyResult>> CercaImpresaScreen::apri(QWidget* context)
{
    auto* screen = new CercaImpresaScreen;
    const AttesaEsito<CompanyResult> esito = screen->m_esito;
    BvNavigator::push(context, screen);
    screen->m_campo->setFocus();
    co_return co_await esito;
}

QString CercaImpresaScreen::messaggio() const
{
    return m_messaggio->isHidden() ? QString() : m_messaggio->text();
}

void CercaImpresaScreen::setMessaggio(const QString& testo)
{
    m_messaggio->setText(testo);
    m_messaggio->setVisible(!testo.isEmpty());
}

void CercaImpresaScreen::setOccupato(bool on)
{
    m_occupato = on;
    m_attesa->setOccupato(on);
}

void CercaImpresaScreen::mostra(const QList<CompanyResult>& risultati)
{
    m_risultati = risultati;
    m_modello->clear();
    for (const CompanyResult& r : risultati) {
        auto* item = new QStandardItem(r.denominazione);
        item->setData(r.sottotitolo(), ImpresaDelegate::RuoloSottotitolo);
        item->setEditable(false);
        m_modello->appendRow(item);
    }
    m_lista->verticalScrollBar()->setValue(0);
}

QCoro::Task<> CercaImpresaScreen::cerca()
{
    if (m_occupato)
        co_return;
    const QString testo = m_campo->text().trimmed();
    if (testo.size() < 3) {
        setMessaggio(QStringLiteral("Inserisci almeno 3 caratteri (nome o P.IVA)."));
        co_return;
    }
    QPointer<CercaImpresaScreen> self(this);
    setOccupato(true);
    setMessaggio(QString());
    mostra({});
    static const QRegularExpression nonCifre(QStringLiteral("[^0-9]"));
    const QString cifre = QString(testo).remove(nonCifre);
    QList<CompanyResult> trovate;
    QString errore;
    try {
        bool fatto = false;
        if (cifre.size() == 11 && cifre == testo) {
            if (std::optional<CompanyResult> r = co_await CompanyService::instance().perPiva(cifre)) {
                trovate = {*r};
                fatto = true;
            }
        }
        if (!fatto && self)
            trovate = co_await CompanyService::instance().cerca(testo);
    } catch (const CompanyException& e) {
        errore = e.messaggio();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[imprese] ricerca non riuscita:" << errorText(e);
        errore = QStringLiteral("Ricerca non riuscita.");
    }
    if (!self)
        co_return;
    if (!errore.isEmpty()) {
        setMessaggio(errore);
    } else {
        mostra(trovate);
        if (trovate.isEmpty())
            setMessaggio(QStringLiteral("Nessuna impresa trovata."));
    }
    setOccupato(false);
}
