#include "screens/fatture/fascia_emittente.h"

#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_icon.h"

#include <QPushButton>
#include <QVBoxLayout>

FasciaEmittente::FasciaEmittente(std::function<void()> onCompleta, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fasciaEmittente"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_fascia = new BvFascia("badge", QString(), BvColors::amber);
    col->addWidget(m_fascia);
    m_completa = BvButtons::outlined(QStringLiteral("Compila i miei dati"));
    m_completa->setObjectName(QStringLiteral("compilaDati"));
    m_completa->setIcon(BvIcon("edit").toQIcon(18, BvColors::pink));
    m_completa->setMinimumHeight(44);
    connect(m_completa, &QPushButton::clicked, this, [onCompleta] {
        if (onCompleta)
            onCompleta();
    });
    col->addWidget(m_completa);
    hide();
}

void FasciaEmittente::mostra(const QStringList& mancanti)
{
    m_fascia->setText(QStringLiteral("Manca un passaggio, si fa una volta sola: i dati di chi emette la fattura (") +
                      mancanti.join(QStringLiteral(", ")) + QStringLiteral("). Se hai la partita IVA li compilo io."));
    setVisible(!mancanti.isEmpty());
}

void FasciaEmittente::setOccupato(bool occupato)
{
    m_completa->setEnabled(!occupato);
}

QString FasciaEmittente::testo() const
{
    return m_fascia->text();
}
