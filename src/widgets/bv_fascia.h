#pragma once

#include "widgets/bv_icon.h"

#include <QWidget>

class BvLabel;

// A tinted notice band: icon, text and an optional trailing element.
class BvFascia : public QWidget
{
    Q_OBJECT
public:
    BvFascia(BvIcon icon, const QString& text, const QColor& color, QWidget* trailing = nullptr,
             QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    BvLabel* m_text;
};
