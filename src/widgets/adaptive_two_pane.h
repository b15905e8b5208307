#pragma once

#include <QWidget>
#include <limits>

class QHBoxLayout;

// List and detail side by side when there is room, the list alone otherwise.
// Two panes need an available width of at least `minWidth` and a two-pane window.
class AdaptiveTwoPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kOnePaneOnly = std::numeric_limits<qreal>::infinity();

    AdaptiveTwoPane(QWidget* primary, QWidget* secondary, QWidget* placeholder, qreal minWidth,
                    QWidget* parent = nullptr);
    // Replaces the detail (null: the placeholder shows in its place).
    void setSecondary(QWidget* secondary);
    bool showsTwoPanes() const { return m_two; }
    QWidget* primary() const { return m_primary; }
    QWidget* secondary() const { return m_secondary; }
    QWidget* placeholder() const { return m_placeholder; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decide();

    QWidget* m_primary;
    QWidget* m_secondary;
    QWidget* m_placeholder;
    qreal m_minWidth;
    QHBoxLayout* m_row;
    QWidget* m_watched = nullptr;
    bool m_two = false;
};
