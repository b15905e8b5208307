#pragma once

#include "core/estratto_cliente.h"
#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "core/models/elenco_anno.h"
#include "widgets/glass_background.h"

#include <functional>
#include <memory>
#include <optional>

class QListView;
class QVBoxLayout;

// One client's statement: what the client owes, what came in, the overdue
// invoices, a reminder per open invoice and the PDF.
class EstrattoClienteScreen : public GlassBackground
{
    Q_OBJECT
public:
    EstrattoClienteScreen(ClienteAnagrafica cliente, bool incorporato, std::function<void()> modifica = {},
                          QWidget* parent = nullptr);

    const ClienteAnagrafica& cliente() const { return m_cliente; }
    bool caricato() const { return m_estratto.has_value(); }
    const std::optional<EstrattoCliente>& estratto() const { return m_estratto; }
    QWidget* corpo() const;

private:
    void mostra();
    QListView* elenco(const QList<ScadenzaFattura>& fatture);

    ClienteAnagrafica m_cliente;
    std::optional<EstrattoCliente> m_estratto;
    std::unique_ptr<LiveStream<ElencoAnno<ScadenzaFattura>>> m_stream;
    QVBoxLayout* m_corpo;
};
