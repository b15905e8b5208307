#pragma once

#include "widgets/bv_icon.h"

#include <QList>
#include <QWidget>
#include <functional>

class BvTessera;

// A row of equal tiles of which one is chosen (accent border and tint, bold
// label). It shows `selected` as given; a tap calls onChanged with the index.
class TessereScelta : public QWidget
{
    Q_OBJECT
public:
    TessereScelta(const QStringList& labels, const QList<BvIcon>& icons, int selected,
                  std::function<void(int)> onChanged, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    QWidget* tile(int index) const;
    int count() const { return int(m_tiles.size()); }

private:
    QList<BvTessera*> m_tiles;
    int m_selected = -1;
};
