#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <optional>

class QScrollArea;

// One button of the action rail. Without an action it is drawn faded and ignores taps.
struct DuoRailAction
{
    BvIcon icon;
    QString label;
    BvAction onTap;
    bool primary = false;
    std::optional<int> badge;
};

// The closed dual-screen posture, as the screens ask it to choose between
// their usual buttons and the rail.
bool isDuoClosedView(const QWidget* context);

// The 56-px round button of the rail, with its count badge when it has one.
class DuoRailButton : public BvTappable
{
    Q_OBJECT
public:
    static constexpr int kSize = 56;

    explicit DuoRailButton(const DuoRailAction& action, QWidget* parent = nullptr);
    ~DuoRailButton() override;
    bool isPrimary() const { return m_primary; }
    // The badge's text ("999+" from 1000 on), empty without a badge.
    QString badgeText() const;
    QWidget* badge() const { return m_badge; }
    static QString badgeText(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBadge();

    BvIcon m_icon;
    bool m_primary;
    QPointer<QWidget> m_badge;
};

DuoRailButton* duoRailButton(const DuoRailAction& action);
// The bare circle of a rail button: gradient when primary, raised surface otherwise.
QWidget* duoRailCircle(const BvIcon& icon, bool primary);

// The vertical rail of round buttons; the first action is the lowest. When the
// buttons need more than 0.62 of the window's height the rail scrolls, from its bottom.
class DuoActionRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    static constexpr qreal kHeightShare = 0.62;

    explicit DuoActionRail(const QList<DuoRailAction>& actions, QWidget* parent = nullptr);
    QList<DuoRailButton*> buttons() const { return m_buttons; } // in the order of the actions
    bool scrolls() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    static qreal neededHeight(int count);
    static qreal availableHeight(const QWidget* context);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();

    QList<DuoRailAction> m_actions;
    QList<DuoRailButton*> m_buttons;
    QWidget* m_column = nullptr;
    QScrollArea* m_scroll = nullptr;
};

// The page's floating-button slot for the rail: 16 from the right edge and
// 16 above the bottom system inset.
class DuoRailFabLocation
{
public:
    static QPointF getOffset(const QSizeF& page, const QSizeF& element, qreal bottomInset);
    // Puts `element` in that slot of `page` and keeps it there as the page resizes.
    static void place(QWidget* page, QWidget* element);
};
