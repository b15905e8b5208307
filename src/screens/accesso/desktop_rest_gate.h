#pragma once

#include <QWidget>

class QVBoxLayout;

// The root of what the window shows: the login screen while nobody is signed
// in, the authenticated gate otherwise. Every switch makes a fresh one.
class DesktopRestGate : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopRestGate(QWidget* parent = nullptr);
    QWidget* corrente() const { return m_corrente; }
    bool mostraLogin() const { return m_login; }

private:
    // Looks at the session itself, not at what the event carried.
    void aggiorna();

    QVBoxLayout* m_layout;
    QWidget* m_corrente = nullptr;
    bool m_login = false;
};
