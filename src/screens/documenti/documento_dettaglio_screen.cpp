#include "screens/documenti/documento_dettaglio_screen.h"

DocumentoDettaglioScreen::DocumentoDettaglioScreen(ValueMap documento, bool inPannello,
                                                   std::function<void()> onEliminato, QWidget* parent)
    : GlassBackground(nullptr, parent), m_dato(std::move(documento)), m_inPannello(inPannello),
      m_onEliminato(std::move(onEliminato))
{
}

DocumentoDettaglioScreen::~DocumentoDettaglioScreen() = default;

const ValueMap& DocumentoDettaglioScreen::documento() const
{
    return m_copia ? *m_copia : m_dato;
}

void DocumentoDettaglioScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
}
