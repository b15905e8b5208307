#include "screens/documenti/documenti_list_screen.h"

#include "widgets/bv_barra_titolo.h"

DocumentiListScreen::DocumentiListScreen(QStringList tipi, QWidget* parent)
    : GlassBackground(nullptr, parent), m_tipi(std::move(tipi)), m_modello(nullptr), m_delegate(nullptr)
{
    setObjectName(QStringLiteral("documentiListScreen"));
    auto* barra = new BvBarraTitolo(titolo());
    barra->setObjectName(QStringLiteral("barraTitolo"));
    setChild(bvPaginaConBarra(barra, new QWidget));
}

DocumentiListScreen::~DocumentiListScreen() = default;

bool DocumentiListScreen::soloFatture() const
{
    return m_tipi.contains(QStringLiteral("fattura_non_trasmessa"));
}

QString DocumentiListScreen::titolo() const
{
    return soloFatture() ? QStringLiteral("Fatture non inviate allo SdI") : QStringLiteral("Proforma e preventivi");
}

QWidget* DocumentiListScreen::vuoto() const
{
    return nullptr;
}

void DocumentiListScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
}

void DocumentiListScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
}
