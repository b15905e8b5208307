#include "screens/lista_documenti_segnaposto.h"

#include "screens/sezione_non_disponibile.h"
#include "theme/bv_colors.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_header.h"
#include "widgets/bv_vuoto.h"

#include <QPushButton>
#include <QVBoxLayout>

ListaDocumentiSegnaposto::ListaDocumentiSegnaposto(const QString& titolo, const QString& sottotitolo,
                                                   const QString& azione, BvIcon icona, BvAction onAzione,
                                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("listaDocumenti"));
    m_azione = BvButtons::filled(azione);
    m_azione->setIcon(icona.toQIcon(18, BvColors::white));
    connect(m_azione, &QPushButton::clicked, this, [onAzione = std::move(onAzione)] {
        if (onAzione)
            onAzione();
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(28, 24, 28, 0);
    col->setSpacing(0);
    col->addWidget(new BvHeader(QStringLiteral("Documenti"), titolo, sottotitolo, {m_azione}));
    col->addWidget(new BvVuoto("hourglass_empty", titolo, SezioneNonDisponibile::kTesto), 1);
}
