#pragma once

#include "core/live_stream.h"
#include "services/commercialista/collegamento_commercialista.h"

#include <QWidget>

#include <memory>
#include <optional>

// The accountant area: invitation, one chat, or the client list, from the user's link fields.
class CommercialistaScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CommercialistaScreen(QWidget* parent = nullptr);
    ~CommercialistaScreen() override;

    QWidget* vista() const { return m_vista; }

private:
    void mostra(const CollegamentoCommercialista& c);

    std::optional<CollegamentoCommercialista> m_mostrato;
    QWidget* m_vista = nullptr;
    std::unique_ptr<LiveStream<CollegamentoCommercialista>> m_stream;
};
