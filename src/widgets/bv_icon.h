#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QPainter;

// An icon of the Material set, named by its ligature ("savings", "chevron_right").
// It takes its colour when drawn, so one name serves every state.
class BvIcon
{
public:
    BvIcon() = default;
    BvIcon(const char* name) : m_name(QString::fromLatin1(name)) {}
    explicit BvIcon(QString name) : m_name(std::move(name)) {}

    bool isNull() const { return m_name.isEmpty(); }
    const QString& name() const { return m_name; }
    // Draws the glyph centred in `box`, `size` logical pixels tall.
    void paint(QPainter& painter, const QRectF& box, qreal size, const QColor& color) const;
    QPixmap pixmap(int size, const QColor& color, qreal devicePixelRatio = 1.0) const;
    // For standard controls (combo entries, menus).
    QIcon toQIcon(int size, const QColor& color) const;

    // False when the icon font is not installed: icons then draw nothing.
    static bool available();

private:
    QString m_name;
};

// A bare icon as a widget, `size` square.
class BvIconView : public QWidget
{
    Q_OBJECT
public:
    BvIconView(BvIcon icon, qreal size, QColor color, QWidget* parent = nullptr);
    const BvIcon& icon() const { return m_icon; }
    void setIcon(BvIcon icon);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvIcon m_icon;
    qreal m_size;
    QColor m_color;
};
