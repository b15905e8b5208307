#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

class BvLabel;

// A tappable list entry: an icon in a pink circle, title and subtitle, and a
// trailing element (a right chevron when none is given).
class BvVoce : public BvTappable
{
    Q_OBJECT
public:
    BvVoce(BvIcon icon, const QString& title, const QString& subtitle, BvAction onTap, QWidget* trailing = nullptr,
           QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;
    // A subtitle that follows live data; an entry built without one keeps none.
    void setSubtitle(const QString& subtitle);
    QWidget* trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvLabel* m_title;
    BvLabel* m_subtitle;
    QWidget* m_trailing;
};
