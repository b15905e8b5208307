#pragma once

#include "widgets/bv_icon.h"

#include <QList>
#include <QWidget>
#include <functional>

class BvChip;

// A segmented control of equal segments. It shows `selected` as given; a tap
// on any segment, the selected one too, calls onChanged with its index.
class BvSegmenti : public QWidget
{
    Q_OBJECT
public:
    BvSegmenti(const QStringList& labels, const QList<BvIcon>& icons, int selected, std::function<void(int)> onChanged,
               QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    BvChip* segment(int index) const { return m_segments.value(index); }
    int count() const { return int(m_segments.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<BvChip*> m_segments;
    int m_selected = -1;
    std::function<void(int)> m_onChanged;
};
