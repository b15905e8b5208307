#pragma once

#include <QWidget>

class DesktopRestGate;

// The root of the application: the only theme, the Italian locale with Qt's
// Italian texts for its standard controls, and the root gate as its home.
class BrivanaApp : public QWidget
{
    Q_OBJECT
public:
    // `cartellaTraduzioni` holds qtbase_it.qm; Qt's own folder is the fallback.
    explicit BrivanaApp(const QString& cartellaTraduzioni = {}, QWidget* parent = nullptr);
    DesktopRestGate* gate() const { return m_gate; }

    // Installs the theme and the Italian texts once for the process; the
    // entry point calls it early, while it waits for the stored session.
    static void preparaAspetto(const QString& cartellaTraduzioni);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DesktopRestGate* m_gate;
};

// A tap that no control takes, and a drag on a scroll bar, take the keyboard
// focus away from the field that had it.
class RilascioFocus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
