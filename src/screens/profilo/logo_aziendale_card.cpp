#include "screens/profilo/logo_aziendale_card.h"

#include "core/errors.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "services/profilo/logo_service.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_voce.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// A miniature of the dark document header with the logo (or its place) on it.
class AnteprimaLogo : public QWidget
{
public:
    AnteprimaLogo()
    {
        setFixedHeight(82);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_spinner = new BvSpinner(20, 2.5, BvColors::white, this);
    }
    void mostra(bool caricamento, const std::optional<LogoAziendale>& logo)
    {
        m_spinner->setVisible(caricamento);
        m_immagine = QImage();
        m_chiaro = logo && logo->chiaro;
        if (logo)
            m_immagine.loadFromData(logo->png, "PNG");
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_spinner->move(18, (height() - 6 - 20) / 2); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF testata(0, 0, width(), height() - 6);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        p.setClipPath(clip);
        p.fillRect(testata, BvColors::bgPreview);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, BvColors::pink);
        g.setColorAt(0.5, BvColors::violet);
        g.setColorAt(1, BvColors::indigo);
        p.fillRect(QRectF(0, height() - 6, width(), 6), g);
        const QRectF area(18, (testata.height() - 38) / 2, 150, 38);
        if (!m_spinner->isVisible()) {
            if (m_immagine.isNull()) {
                const QRectF box(18, (testata.height() - 40) / 2, 130, 40);
                p.setPen(QPen(bvAlpha(BvColors::white, 0.35), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box, 8, 8);
                p.setFont(bvFont(12, 600));
                p.setPen(bvAlpha(BvColors::white, 0.6));
                p.drawText(box, Qt::AlignCenter, QStringLiteral("Il tuo logo qui"));
            } else {
                QSizeF s = m_immagine.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
                QRectF dest(area.left(), area.top() + (area.height() - s.height()) / 2, s.width(), s.height());
                if (!m_chiaro) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(BvColors::white);
                    p.drawRoundedRect(dest.adjusted(-6, -5, 6, 5), 6, 6);
                }
                p.drawImage(dest, m_immagine);
            }
        }
        p.setPen(bvAlpha(BvColors::white, 0.6));
        p.setFont(bvFont(10, 700, 1.5));
        const QRectF destra(width() - 118, testata.height() / 2 - 20, 100, 18);
        p.drawText(destra, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("FATTURA"));
        p.setPen(BvColors::white);
        p.setFont(bvFont(15, 800));
        p.drawText(destra.translated(0, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("N. 1"));
    }

private:
    BvSpinner* m_spinner;
    QImage m_immagine;
    bool m_chiaro = false;
};

namespace {

QWidget* passo(int numero, const QString& titolo, const QString& testo)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new BvLabel(QString::number(numero), {12, 800, BvColors::pink});
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                             .arg(bvAlpha(BvColors::pink, 0.18).name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(new BvLabel(titolo, {13.5, 700}));
    auto* t = new BvLabel(testo, {12.5, 400, BvColors::textDim(), 1.4});
    t->setWordWrap(true);
    col->addWidget(t);
    row->addLayout(col, 1);
    return w;
}

} // namespace

LogoAziendaleCard::LogoAziendaleCard(bool guidaAperta, QWidget* parent)
    : GlassCard(nullptr, QMargins(16, 16, 16, 16), BvColors::glassFill(), parent), m_guida(guidaAperta)
{
    setObjectName(QStringLiteral("logoAziendaleCard"));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new BvIconView("image", 22, BvColors::pink));
    head->addWidget(new BvLabel(QStringLiteral("Il tuo logo sui documenti"), {16, 800}), 1);
    m_spunta = new BvIconView("check_circle", 20, BvColors::green);
    head->addWidget(m_spunta);
    col->addLayout(head);
    auto* testo = new BvLabel(QStringLiteral(
                                  "Compare in alto su fatture, preventivi, proforma e note di credito, e nei PDF "
                                  "che mandi ai clienti. È facoltativo."),
                              {13, 400, BvColors::textDim(), 1.4});
    testo->setWordWrap(true);
    col->addWidget(testo);
    m_anteprima = new AnteprimaLogo;
    col->addWidget(m_anteprima);

    auto* bottoni = new QHBoxLayout;
    bottoni->setSpacing(10);
    m_scegli = BvButtons::filled(QStringLiteral("Carica il logo"));
    connect(m_scegli, &QPushButton::clicked, this, [this] { scegli(); });
    bottoni->addWidget(m_scegli);
    m_togli = BvButtons::text(QStringLiteral("Togli"));
    connect(m_togli, &QPushButton::clicked, this, [this] { rimuovi(); });
    bottoni->addWidget(m_togli);
    bottoni->addStretch(1);
    col->addLayout(bottoni);

    auto* testata = new BvVoce(
        BvIcon("lightbulb"), QStringLiteral("Come preparare il logo"), QString(),
        [this] {
            m_guida = !m_guida;
            aggiorna();
        },
        new BvIconView("expand_more", 22, BvColors::textDim()));
    m_testataGuida = testata;
    m_freccia = testata->trailing();
    col->addWidget(testata);
    m_passi = _guidaPassi();
    col->addWidget(m_passi);
    aggiorna();
    leggi();
}

int LogoAziendaleCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QWidget* LogoAziendaleCard::_guidaPassi()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 4);
    col->setSpacing(12);
    col->addWidget(
        passo(1, QStringLiteral("Usa il file originale"),
              QStringLiteral("PNG, meglio se con lo sfondo trasparente, oppure JPG. SVG e PDF non vanno bene: "
                             "esportali prima in PNG.")));
    col->addWidget(
        passo(2, QStringLiteral("Meglio orizzontale"),
              QStringLiteral("In testata c'è uno spazio largo e basso: un logo orizzontale si legge meglio di "
                             "uno quadrato o verticale.")));
    col->addWidget(
        passo(3, QStringLiteral("Abbastanza grande"),
              QStringLiteral("Almeno 600 pixel di larghezza, così resta nitido anche quando la fattura viene "
                             "stampata.")));
    col->addWidget(
        passo(4, QStringLiteral("Al resto pensiamo noi"),
              QStringLiteral("Togliamo i bordi vuoti attorno al logo e, se è bianco su sfondo trasparente, lo "
                             "mettiamo direttamente sulla testata scura.")));
    col->addWidget(passo(5, QStringLiteral("Non hai il file?"),
                         QStringLiteral("Chiedilo a chi ti ha disegnato il logo o alla tipografia: serve \"il logo in "
                                        "PNG\". Una foto del biglietto da visita non basta.")));
    return w;
}

void LogoAziendaleCard::aggiorna()
{
    m_spunta->setVisible(m_logo.has_value());
    m_anteprima->mostra(m_caricamento, m_logo);
    const QString testo = m_logo ? QStringLiteral("Cambia logo") : QStringLiteral("Carica il logo");
    m_scegli->setText(testo);
    m_scegli->setIcon(m_occupato ? QIcon() : BvIcon(m_logo ? "swap_horiz" : "upload").toQIcon(18, BvColors::white));
    m_scegli->setEnabled(!m_occupato && !m_caricamento);
    m_togli->setVisible(m_logo.has_value());
    m_togli->setEnabled(!m_occupato);
    static_cast<BvIconView*>(m_freccia)->setIcon(BvIcon(m_guida ? "expand_less" : "expand_more"));
    m_passi->setVisible(m_guida);
}

QCoro::Task<> LogoAziendaleCard::leggi()
{
    QPointer<LogoAziendaleCard> self(this);
    try {
        std::optional<LogoAziendale> l = co_await LogoService::instance().leggi();
        if (!self)
            co_return;
        m_logo = std::move(l);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qInfo().noquote() << "[logo] not read:" << errorText(e);
    }
    m_caricamento = false;
    aggiorna();
}

QCoro::Task<> LogoAziendaleCard::scegli()
{
    if (m_occupato)
        co_return;
    QPointer<LogoAziendaleCard> self(this);
    std::optional<QString> file;
    try {
        file = Platform::fileDialogs().openFile(this, QStringLiteral("Scegli il logo"),
                                                {QStringLiteral("Immagini (*.png *.jpg *.jpeg *.webp)")});
    } catch (const std::exception& e) {
        BvSnack::show(this, QStringLiteral("Non riesco ad aprire i file: ") + errorText(e));
        co_return;
    }
    if (!self || !file)
        co_return;
    if (const auto troppo = LogoService::fileTroppoGrande(QFileInfo(*file).size())) {
        BvSnack::show(this, *troppo);
        co_return;
    }
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly)) {
        BvSnack::show(this, QStringLiteral("Non riesco ad aprire i file: ") + f.errorString());
        co_return;
    }
    const QByteArray bytes = f.readAll();
    m_occupato = true;
    aggiorna();
    try {
        LogoAziendale logo = co_await LogoService::instance().salva(bytes);
        if (!self)
            co_return;
        m_logo = std::move(logo);
        BvSnack::show(this, QStringLiteral("Logo salvato ✓ Da ora compare sui tuoi documenti."), 4s);
    } catch (const LogoException& e) {
        if (!self)
            co_return;
        BvSnack::show(this, e.messaggio(), 6s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Salvataggio non riuscito: ") + errorText(e));
    }
    m_occupato = false;
    aggiorna();
}

QCoro::Task<> LogoAziendaleCard::rimuovi()
{
    if (m_occupato)
        co_return;
    QPointer<LogoAziendaleCard> self(this);
    const std::optional<bool> si = co_await BvDialog::conferma(
        this, QStringLiteral("Togliere il logo?"),
        QStringLiteral(
            "I prossimi documenti usciranno con il nome dell'attività al posto del logo. Quelli già inviati non "
            "cambiano."),
        QStringLiteral("Annulla"), QStringLiteral("Togli"));
    if (!self || !si.value_or(false))
        co_return;
    m_occupato = true;
    aggiorna();
    try {
        co_await LogoService::instance().rimuovi();
        if (!self)
            co_return;
        m_logo.reset();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Non sono riuscito a toglierlo: ") + errorText(e));
    }
    m_occupato = false;
    aggiorna();
}

LogoAziendalePagina::LogoAziendalePagina(QWidget* parent) : QWidget(parent)
{
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 8, 20, 24);
    m_card = new LogoAziendaleCard(true);
    col->addWidget(m_card);
    col->addStretch(1);
    QScrollArea* scroll = bvScorrimento(column);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
