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
    // A refusal in red under the field until the text is edited; empty hides it.
    void setErrore(const QString& testo);
    QString errore() const;
    // The refusal of a save: the message under the field, the field brought
    // into view in its scrolling page and given the focus.
    void rifiuta(const QString& testo);

private:
    BvLabel* m_label;
    QLineEdit* m_edit;
    BvLabel* m_errore = nullptr;
};
