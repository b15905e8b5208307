/*
 * Hands the icon, the title and a constant text to one child that fills the whole widget without
 * margins.
 */
#include "screens/sezione_non_disponibile.h"

#include "widgets/bv_vuoto.h"

#include <QVBoxLayout>

SezioneNonDisponibile::SezioneNonDisponibile(BvIcon icona, const QString& titolo, QWidget* parent)
    : QWidget(parent), m_titolo(titolo)
{
    setObjectName(QStringLiteral("sezioneNonDisponibile"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new BvVuoto(std::move(icona), titolo, kTesto));
}
