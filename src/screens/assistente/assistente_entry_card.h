#pragma once

#include "core/value.h"

#include <QWidget>

class BvTappable;

// The dashboards' way into the tax assistant, with the dashboard's figures as context.
class AssistenteEntryCard : public QWidget
{
    Q_OBJECT
public:
    explicit AssistenteEntryCard(QWidget* parent = nullptr);
    void setContesto(const ValueMap& contesto) { m_contesto = contesto; }
    BvTappable* tocco() const { return m_tocco; }

private:
    ValueMap m_contesto;
    BvTappable* m_tocco;
};
