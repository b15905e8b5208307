/*
 * Declares a wrapping layout whose height depends on its width and which owns the items it is
 * given until they are taken out.
 */
#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, wrapping to a new row when the width runs out.
class FlussoLayout : public QLayout
{
public:
    explicit FlussoLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlussoLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    // value() gives null past either end, which is how Qt's layout code finds the end of the
    // items.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    // Returns the height of the rows; with `prova` true it only measures and moves nothing.
    int disponi(const QRect& rect, bool prova) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
