#pragma once

#include <QWidget>

// Holds its child at the top, centred, at most `maxWidth` wide.
class ReadableWidth : public QWidget
{
    Q_OBJECT
public:
    ReadableWidth(QWidget* child, qreal maxWidth, QWidget* parent = nullptr);
    void setMaxWidth(qreal maxWidth);
    qreal maxWidth() const { return m_maxWidth; }
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int childWidth(int available) const;
    void place();

    QWidget* m_child;
    qreal m_maxWidth;
};
