#pragma once

#include <QWidget>

class QLineEdit;
class BvLabel;

// An input field of the theme: its label always above the field, at the
// leading edge, whether the field is empty or not.
class BvCampo : public QWidget
{
    Q_OBJECT
public:
    explicit BvCampo(const QString& label, const QString& hint = {}, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QString label() const;
    QString text() const;

private:
    BvLabel* m_label;
    QLineEdit* m_edit;
};
