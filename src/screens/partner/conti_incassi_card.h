#pragma once

#include <QWidget>

class BvTappable;

// The business-account and card-payment offers; takes no space while loading or when there are none.
class ContiIncassiCard : public QWidget
{
    Q_OBJECT
public:
    explicit ContiIncassiCard(QWidget* parent = nullptr);
    QList<BvTappable*> offerte() const;
};
