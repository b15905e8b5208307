#pragma once

#include <QWidget>
#include <optional>

class BvBarraProgresso;
class BvLabel;
class BvOcchiello;

// The gradient headline card with one big figure and, when given, a progress bar.
class BvHero : public QWidget
{
    Q_OBJECT
public:
    BvHero(const QString& kicker, const QString& value, const QString& caption,
           std::optional<qreal> progress = std::nullopt, QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setCaption(const QString& caption);
    QString value() const;
    // The bar, absent without a progress.
    BvBarraProgresso* bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvLabel* m_value;
    BvLabel* m_caption;
    BvBarraProgresso* m_bar = nullptr;
};
