#include "widgets/tessere_scelta.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_tappable.h"

#include <QHBoxLayout>
#include <QPainter>

// One tile: an optional icon over its label.
class BvTessera : public BvTappable
{
public:
    BvTessera(BvIcon icon, QString label, BvAction onTap) : m_icon(std::move(icon)), m_label(std::move(label))
    {
        setOnTap(std::move(onTap));
        setInkRadius(14);
        setAccessibleName(m_label);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(m_icon.isNull() ? 46 : 74);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_chosen ? BvColors::pink : BvColors::glassBorder(), m_chosen ? 1.6 : 1));
        p.setBrush(m_chosen ? bvAlpha(BvColors::pink, 0.16) : bvAlpha(BvColors::white, 0.04));
        p.drawRoundedRect(box, 14, 14);
        paintInk(p);
        const QColor c = m_chosen ? BvColors::pink : BvColors::textDim();
        QRectF text = box;
        if (!m_icon.isNull()) {
            m_icon.paint(p, QRectF(box.left(), box.top() + 10, box.width(), 26), 24, c);
            text.setTop(box.top() + 38);
        }
        p.setFont(bvFont(13.5, m_chosen ? 800 : 600));
        p.setPen(m_chosen ? BvColors::white : BvColors::textDim());
        p.drawText(text, Qt::AlignCenter, m_label);
    }

private:
    BvIcon m_icon;
    QString m_label;
    bool m_chosen = false;
};

TessereScelta::TessereScelta(const QStringList& labels, const QList<BvIcon>& icons, int selected,
                             std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (int i = 0; i < labels.size(); ++i) {
        auto* t = new BvTessera(icons.value(i), labels[i], [onChanged, i] {
            if (onChanged)
                onChanged(i);
        });
        m_tiles << t;
        row->addWidget(t, 1);
    }
    setSelected(selected);
}

void TessereScelta::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChosen(i == index);
}

QWidget* TessereScelta::tile(int index) const
{
    return m_tiles.value(index);
}
