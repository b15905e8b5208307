#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class BvLabel;
class BvOcchiello;
class QScrollArea;

// The page header: kicker, title and subtitle, with the actions beside the
// text from 720 wide and below it, in a row that scrolls sideways, when narrower.
class BvHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStackBelow = 720;

    BvHeader(const QString& kicker, const QString& title, const QString& subtitle, const QList<QWidget*>& actions = {},
             QWidget* parent = nullptr);
    bool actionsBelow() const { return m_below; }
    QWidget* textBlock() const { return m_text; }
    QWidget* actionsRow() const { return m_actions; }
    QString title() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QBoxLayout* m_layout;
    QWidget* m_text;
    BvLabel* m_title;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_actions = nullptr;
    bool m_below = false;
};
