#pragma once

#include "widgets/glass_background.h"

class BvLabel;
class ReadableWidth;

// A ready page: the violet background, a transparent title bar with a back
// control, and the content inside the safe area at a readable width (1280
// when wide and two panes fit, 900 otherwise).
class BvPage : public GlassBackground
{
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 900;
    static constexpr qreal kMaxWidthWide = 1280;

    BvPage(const QString& title, QWidget* child, bool largo = false, QWidget* parent = nullptr);
    QString title() const;
    ReadableWidth* body() const { return m_body; }
    QWidget* backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitWidth();

    bool m_largo;
    BvLabel* m_title;
    QWidget* m_back;
    ReadableWidth* m_body;
};

// Pushes a BvPage of `title` and `child` over the window of `context`. It
// returns at once; the page closes with its back control.
void openBvPage(QWidget* context, const QString& title, QWidget* child, bool largo = false);
