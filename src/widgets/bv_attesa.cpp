#include "widgets/bv_attesa.h"

#include "widgets/bv_icon_button.h"
#include "widgets/bv_spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int kSpinner = 18;
}

BvAttesaBottone::BvAttesaBottone(QPushButton* bottone, Posto posto, BvIcon icona, QColor colore)
    : QObject(bottone)
    , m_bottone(bottone)
    , m_posto(posto)
    , m_icona(std::move(icona))
    , m_colore(colore)
    , m_testo(bottone->text())
{
    if (!m_icona.isNull()) {
        m_bottone->setIcon(m_icona.toQIcon(18, m_colore));
        m_bottone->setIconSize(QSize(18, 18));
    }
    m_spinner = new BvSpinner(kSpinner, 2.2, m_colore, m_bottone);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    m_bottone->installEventFilter(this);
}

void BvAttesaBottone::setOccupato(bool occupato)
{
    m_occupato = occupato;
    m_bottone->setEnabled(!occupato);
    if (m_posto == Posto::Etichetta) {
        m_bottone->setText(occupato ? QString() : m_testo);
        if (!m_icona.isNull())
            m_bottone->setIcon(occupato ? QIcon() : m_icona.toQIcon(18, m_colore));
    } else if (!m_icona.isNull()) {
        // A blank icon of the same size keeps the label where it was.
        QPixmap vuota(18, 18);
        vuota.fill(Qt::transparent);
        m_bottone->setIcon(occupato ? QIcon(vuota) : m_icona.toQIcon(18, m_colore));
    }
    m_spinner->setVisible(occupato);
    posiziona();
}

bool BvAttesaBottone::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bottone && event->type() == QEvent::Resize)
        posiziona();
    return false;
}

void BvAttesaBottone::posiziona()
{
    const QSize s = m_spinner->sizeHint();
    const QRect r = m_bottone->rect();
    if (m_posto == Posto::Etichetta) {
        m_spinner->setGeometry(QRect(QPoint(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2), s));
        return;
    }
    // The icon sits left of the centred label, 4 apart.
    const int largo = 18 + 4 + m_bottone->fontMetrics().horizontalAdvance(m_testo);
    const int x = (r.width() - largo) / 2;
    m_spinner->setGeometry(QRect(QPoint(x, r.center().y() - s.height() / 2), s));
}

BvAzioneAttesa::BvAzioneAttesa(BvIcon icona, const QString& tooltip, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_bottone = new BvIconButton(std::move(icona), 22, BvColors::white, tooltip, std::move(onTap));
    row->addWidget(m_bottone);
    m_spinner = new BvSpinner(kSpinner, 2.2, BvColors::pink);
    m_spinner->setToolTip(tooltip);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The icon with 8 of room around it, as the icon button has.
    setFixedSize(22 + 16, 22 + 16);
}

void BvAzioneAttesa::setOccupato(bool occupato)
{
    m_occupato = occupato;
    m_bottone->setEnabled(!occupato);
    m_bottone->setVisible(!occupato);
    m_spinner->setVisible(occupato);
}
