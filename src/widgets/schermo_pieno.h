#pragma once

#include <QWidget>

// Keeps its child clear of the window's system insets. In the closed
// dual-screen posture only the side insets count, and 16 of room go on top.
class SchermoPieno : public QWidget
{
    Q_OBJECT
public:
    explicit SchermoPieno(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    QWidget* m_child;
    QWidget* m_watched = nullptr;
};
