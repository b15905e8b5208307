#pragma once

#include "core/live_stream.h"

#include <QWidget>

#include <memory>

class BvIconButton;
class BvLabel;

// The bell with the unread count, for the dashboards' headers; opens the notifications.
class NotificheBell : public QWidget
{
    Q_OBJECT
public:
    explicit NotificheBell(QWidget* parent = nullptr);
    ~NotificheBell() override;

    BvIconButton* pulsante() const { return m_pulsante; }
    // The badge's text, empty when it is hidden.
    QString badge() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void mostra(int n);

    BvIconButton* m_pulsante;
    BvLabel* m_badge;
    std::unique_ptr<LiveStream<int>> m_stream;
};
