#pragma once

#include "widgets/glass_card.h"

#include <QList>

class BvLabel;

// A titled section card: the title row (with an optional trailing element) above its content.
class BvSezione : public GlassCard
{
    Q_OBJECT
public:
    BvSezione(const QString& title, QWidget* trailing, QWidget* child, QWidget* parent = nullptr);
    QString title() const;
    QWidget* content() const { return m_content; }

private:
    BvLabel* m_title;
    QWidget* m_content;
};

// A titled group of entries on one card, with hairlines between them.
class BvGruppo : public QWidget
{
    Q_OBJECT
public:
    BvGruppo(const QString& title, const QList<QWidget*>& children, QWidget* parent = nullptr);
    GlassCard* card() const { return m_card; }

private:
    GlassCard* m_card;
};

// A horizontal hairline, white at 0.16.
class BvLinea : public QWidget
{
    Q_OBJECT
public:
    explicit BvLinea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
