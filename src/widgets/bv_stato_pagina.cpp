#include "widgets/bv_stato_pagina.h"

#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_spinner.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLarghezzaTesto = 460;

// A wrapped text centred at most kLarghezzaTesto wide. An aligned layout item would get one line's
// height and cut the rest: between two stretches the text keeps the height its width needs.
QHBoxLayout* centrato(QWidget* testo)
{
    testo->setMaximumWidth(kLarghezzaTesto);
    auto* riga = new QHBoxLayout;
    riga->setContentsMargins(0, 0, 0, 0);
    riga->addStretch(1);
    riga->addWidget(testo, 100);
    riga->addStretch(1);
    return riga;
}
} // namespace

BvStatoPagina::BvStatoPagina(QWidget* contenuto, QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("statoPagina"));
    m_attesa = new QWidget;
    auto* a = new QVBoxLayout(m_attesa);
    a->addWidget(new BvSpinner(40, 3.5, BvColors::pink), 0, Qt::AlignCenter);
    addWidget(m_attesa);

    m_errore = new QWidget;
    m_errore->setObjectName(QStringLiteral("paginaErrore"));
    m_colonnaErrore = new QVBoxLayout(m_errore);
    m_colonnaErrore->setContentsMargins(24, 24, 24, 24);
    m_colonnaErrore->setSpacing(12);
    m_colonnaErrore->addStretch(1);
    m_titolo = new BvLabel(QString(), {20, 800});
    m_titolo->setAlignment(Qt::AlignHCenter);
    m_titolo->setWordWrap(true);
    m_titolo->hide();
    m_colonnaErrore->addLayout(centrato(m_titolo));
    m_testo = new BvLabel(QString(), {13.5, 400, BvColors::textDim(), 1.4});
    m_testo->setObjectName(QStringLiteral("testoErrore"));
    m_testo->setAlignment(Qt::AlignHCenter);
    m_testo->setWordWrap(true);
    m_rigaTesto = centrato(m_testo);
    m_colonnaErrore->addLayout(m_rigaTesto);
    m_colonnaErrore->addSpacing(6);
    m_riprova = BvButtons::raised(QStringLiteral("Riprova"));
    m_riprova->setObjectName(QStringLiteral("riprova"));
    m_riprova->setMinimumWidth(180);
    connect(m_riprova, &QPushButton::clicked, this, [this] {
        mostraAttesa();
        Q_EMIT riprovaPremuto();
    });
    m_colonnaErrore->addWidget(m_riprova, 0, Qt::AlignHCenter);
    m_colonnaErrore->addStretch(2);
    addWidget(m_errore);
    setContenuto(contenuto);
}

void BvStatoPagina::setContenuto(QWidget* contenuto)
{
    const bool mostrato = m_contenuto && currentWidget() == m_contenuto;
    if (m_contenuto) {
        removeWidget(m_contenuto);
        m_contenuto->deleteLater();
    }
    m_contenuto = contenuto;
    if (m_contenuto) {
        addWidget(m_contenuto);
        if (mostrato)
            setCurrentWidget(m_contenuto);
    }
}

void BvStatoPagina::setTitoloErrore(const QString& titolo, const QString& icona)
{
    if (!m_icona) {
        m_icona = new BvIconView(BvIcon(icona), 52, BvColors::textMut());
        m_colonnaErrore->insertWidget(1, m_icona, 0, Qt::AlignHCenter);
    } else {
        m_icona->setIcon(BvIcon(icona));
    }
    m_titolo->setText(titolo);
    m_titolo->setVisible(!titolo.isEmpty());
    m_icona->setVisible(!titolo.isEmpty());
}

void BvStatoPagina::setTestoAttesa(const QString& testo)
{
    if (!m_testoAttesa) {
        auto* a = static_cast<QVBoxLayout*>(m_attesa->layout());
        a->setAlignment(Qt::AlignCenter);
        m_testoAttesa = new BvLabel(QString(), {14, 500, BvColors::textDim()});
        m_testoAttesa->setAlignment(Qt::AlignHCenter);
        a->addSpacing(14);
        a->addWidget(m_testoAttesa, 0, Qt::AlignHCenter);
    }
    m_testoAttesa->setText(testo);
}

void BvStatoPagina::setDettaglioErrore(QWidget* dettaglio)
{
    m_colonnaErrore->insertLayout(m_colonnaErrore->indexOf(m_rigaTesto) + 1, centrato(dettaglio));
}

void BvStatoPagina::setExtraErrore(QWidget* extra)
{
    // Under "Riprova", above the closing stretch.
    m_colonnaErrore->insertWidget(m_colonnaErrore->count() - 1, extra, 0, Qt::AlignHCenter);
}

void BvStatoPagina::mostraAttesa()
{
    setCurrentWidget(m_attesa);
}

void BvStatoPagina::mostraErrore(const QString& testo)
{
    m_testo->setText(testo);
    setCurrentWidget(m_errore);
}

void BvStatoPagina::mostraContenuto()
{
    if (m_contenuto)
        setCurrentWidget(m_contenuto);
}

BvStatoPagina::Stato BvStatoPagina::stato() const
{
    if (currentWidget() == m_errore)
        return Stato::Errore;
    if (m_contenuto && currentWidget() == m_contenuto)
        return Stato::Contenuto;
    return Stato::Attesa;
}

QString BvStatoPagina::testoErrore() const
{
    return m_testo->text();
}
