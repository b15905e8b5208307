#pragma once

#include <QWidget>
#include <chrono>

class BvLabel;

// The floating snack bar of the theme: a raised rounded box near the bottom of
// the window, above the content. One at a time per window: a new one replaces
// the one shown. It goes away after its duration, timed by the platform clock.
class BvSnack : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    static BvSnack* show(QWidget* context, const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
    static void hideCurrent(QWidget* context);
    // The one shown over the window of `context`, or null.
    static BvSnack* current(const QWidget* context);

    QString text() const;
    // Goes away now (also when its time is up).
    void dismiss();
    std::chrono::milliseconds duration() const { return m_duration; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BvSnack(QWidget* window, const QString& text, std::chrono::milliseconds duration);
    void place();

    BvLabel* m_text;
    std::chrono::milliseconds m_duration;
};
