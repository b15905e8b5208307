#pragma once

#include "widgets/bv_icon.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>

class QComboBox;

// One entry of a BvScelta: the value and how it is shown.
struct BvSceltaVoce
{
    QVariant value;
    QString text;
    BvIcon icon = {};
};

// A compact drop-down in a pill. It shows `value` as given: choosing an
// entry calls onChanged, and the caller sets the new value.
class BvScelta : public QWidget
{
    Q_OBJECT
public:
    BvScelta(const QVariant& value, const QList<BvSceltaVoce>& items, std::function<void(const QVariant&)> onChanged,
             QWidget* parent = nullptr);
    void setValue(const QVariant& value);
    // The entries offered, in place of those given; the value shown stays.
    void setVoci(const QList<BvSceltaVoce>& items);
    QVariant value() const { return m_value; }
    QComboBox* combo() const { return m_combo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The drop-down's entries and the open list's width, from m_items.
    void riempi();
    void showValue();

    QList<BvSceltaVoce> m_items;
    QVariant m_value;
    std::function<void(const QVariant&)> m_onChanged;
    QComboBox* m_combo;
};
