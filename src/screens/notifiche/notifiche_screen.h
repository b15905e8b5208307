#pragma once

#include "core/live_stream.h"
#include "services/notifiche/notifiche_service.h"

#include <QWidget>

#include <memory>

class QStackedLayout;
class QVBoxLayout;
class BvTappable;

// The notices the backend left for the user, newest first, with "Segna tutte lette".
class NotificheScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificheScreen(QWidget* parent = nullptr);
    ~NotificheScreen() override;

    QList<BvTappable*> cards() const;

private:
    void mostra(const QList<NotificaItem>& lista);

    QStackedLayout* m_stati;
    QWidget* m_elenco;
    QVBoxLayout* m_righe;
    std::unique_ptr<LiveStream<QList<NotificaItem>>> m_stream;
};
