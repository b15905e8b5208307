#pragma once

#include "widgets/bv_chip.h"

// A toggle chip. It shows `on` as given; a tap only runs the action, and the
// caller flips the state with setOn.
class BvInterruttore : public BvChip
{
    Q_OBJECT
public:
    BvInterruttore(const QString& label, bool on, BvAction onTap, BvIcon icon = {}, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }

private:
    bool m_on = false;
};
