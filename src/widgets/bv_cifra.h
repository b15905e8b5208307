#pragma once

#include "theme/bv_colors.h"

#include <QList>
#include <QWidget>
#include <optional>

class BvLabel;
class BvOcchiello;

// One labelled figure: the label as a kicker, the value big and heavy.
class BvCifra : public QWidget
{
    Q_OBJECT
public:
    BvCifra(const QString& label, const QString& value, std::optional<QColor> color = std::nullopt, bool large = false,
            Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    QString label() const;

private:
    BvOcchiello* m_label;
    BvLabel* m_value;
};

// A thin vertical hairline with room on both sides.
class BvDivisore : public QWidget
{
    Q_OBJECT
public:
    BvDivisore(qreal height, qreal margin, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_margin;
};

// One figure of a BvNumeri row.
struct BvNumero
{
    QString label;
    QString value;
    std::optional<QColor> color;
};

// A row of figures sharing the width equally, with hairlines between them.
class BvNumeri : public QWidget
{
    Q_OBJECT
public:
    explicit BvNumeri(const QList<BvNumero>& items, QWidget* parent = nullptr);
};
