/*
 * Wraps a combo box in a painted pill whose shown choice is controlled by the caller. m_items and
 * m_value are the source of truth and the combo only mirrors them: riempi() rebuilds its entries
 * and showValue() finds the index for the value. A user's choice is reported through the callback
 * and does not change m_value; setValue() does that.
 */
#include "widgets/bv_scelta.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QStylePainter>

#include <algorithm>

namespace {

// The combo of a BvScelta: a choice too long for the width it got ends in "…"
// and is read whole in the tooltip, instead of losing its end unmarked.
class ComboElisa : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        p.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
            opt.currentText = placeholderText();
        }
        const QRect testo = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // The icon and a 4 px gap share the edit field with the text: a 100 px field with a 16 px
        // icon leaves 80.
        const int spazio = testo.width() - (opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4);
        const QString intero = opt.currentText;
        opt.currentText = fontMetrics().elidedText(intero, Qt::ElideRight, std::max(0, spazio));
        // The tooltip is decided at each paint, so it goes away once the pill is wide enough for
        // the whole text.
        setToolTip(opt.currentText == intero ? QString() : intero);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

} // namespace

BvScelta::BvScelta(const QVariant& value, const QList<BvSceltaVoce>& items,
                   std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent), m_items(items), m_value(value), m_onChanged(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 6, 4);
    row->setSpacing(0);
    m_combo = new ComboElisa;
    m_combo->setFont(bvFont(14, 700));
    m_combo->setStyleSheet(
        QStringLiteral("QComboBox { background: transparent; border: none; color: white; padding: 4px 26px 4px 0px; }"
                       "QComboBox::drop-down { border: none; width: 24px; subcontrol-origin: padding;"
                       " subcontrol-position: center right; }"
                       "QComboBox::down-arrow { image: none; width: 0px; }"));
    // A rounded menu on the raised surface needs a see-through popup window.
    QWidget* popup = m_combo->view()->window();
    popup->setWindowFlags(popup->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    // Must come before riempi(), which measures the entries with this font.
    m_combo->view()->setFont(bvFont(14, 600));
    riempi();
    row->addWidget(m_combo, 1);
    // If A is shown and the user picks B, the combo returns to A and the callback gets B; B
    // appears only after setValue(B). The value is copied first, so the callback may call
    // setVoci().
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = m_items.value(index).value;
        showValue(); // the caller decides what is shown
        if (m_onChanged)
            m_onChanged(chosen);
    });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// m_value is kept: if no new entry has it the combo shows no choice, and it shows again once a
// later list contains it.
void BvScelta::setVoci(const QList<BvSceltaVoce>& items)
{
    m_items = items;
    riempi();
}

void BvScelta::riempi()
{
    // Clearing and refilling move the current index; blocked, those passing changes reach no
    // listener. showValue() at the end sets the right one.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const BvSceltaVoce& item : std::as_const(m_items)) {
        if (item.icon.isNull())
            m_combo->addItem(item.text);
        else
            m_combo->addItem(item.icon.toQIcon(16, BvColors::white), item.text);
    }
    // The open list is never narrower than its longest entry, whatever the width of the pill.
    const QFontMetrics lista(m_combo->view()->font());
    int piuLunga = 0;
    for (const BvSceltaVoce& item : std::as_const(m_items))
        piuLunga = std::max(piuLunga, lista.horizontalAdvance(item.text) + (item.icon.isNull() ? 0 : 24));
    // A 120 px text with an icon counts as 144, and the list gets at least 192.
    m_combo->view()->setMinimumWidth(piuLunga + 48);
    showValue();
}

void BvScelta::setValue(const QVariant& value)
{
    m_value = value;
    showValue();
}

// A value found in no entry gives index -1, no choice; if several entries share it, the last one
// wins.
void BvScelta::showValue()
{
    int index = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == m_value)
            index = int(i);
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(index);
}

void BvScelta::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(BvColors::glassBorder(), 1));
    p.setBrush(bvAlpha(BvColors::white, 0.06));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The drop-down arrow sits in the combo's right padding.
    const QRect combo = m_combo->geometry();
    // The style sheet hides the combo's own arrow and its background is transparent, so this one
    // shows through from below. Its 24 px match the drop-down width set there and must change with
    // it.
    BvIcon("expand_more")
        .paint(p, QRectF(combo.right() - 24, combo.top(), 24, combo.height()), 20, BvColors::textDim());
}
