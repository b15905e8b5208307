#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

class BvLabel;

// A settings row with a switch at its end: optional icon, title and subtitle.
// It shows `on` as given; a tap runs the action and the caller sets the new state.
class RigaInterruttore : public BvTappable
{
    Q_OBJECT
public:
    RigaInterruttore(const QString& title, const QString& subtitle, bool on, BvAction onTap, BvIcon icon = {},
                     QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF trackRect() const;

    BvLabel* m_title;
    BvLabel* m_subtitle;
    bool m_on = false;
};
