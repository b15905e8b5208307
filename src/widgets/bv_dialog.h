#pragma once

#include "widgets/bv_overlay.h"

#include <optional>

class BvLabel;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The dialog of the theme: a raised card with title, content and text buttons
// on the right. A tap outside or Escape closes it without an answer.
class BvDialog : public BvOverlay
{
    Q_OBJECT
public:
    BvDialog(QWidget* context, const QString& title, const QString& text = {});

    // A content of its own under (or instead of) the text.
    void setContent(QWidget* content);
    // A text button that ends the dialog with `result`; the last one added is the default.
    QPushButton* addAction(const QString& text, int result);
    // The same with a button of the kit's own (a destructive one, say).
    QPushButton* addAction(QPushButton* button, int result);
    QString title() const;
    QList<QPushButton*> actions() const { return m_actions; }

    // "Annulla"/"Esci" style question: true for `yes`, false for `no`,
    // nothing when closed another way.
    static QCoro::Task<std::optional<bool>> conferma(QWidget* context, const QString& title, const QString& text,
                                                     const QString& no, const QString& yes);
    // "Annulla" or a red "Elimina" (object names "dialogoElimina", "confermaElimina"): true only for "Elimina".
    static QCoro::Task<bool> confermaElimina(QWidget* context, const QString& title, const QString& text);

public:
    QWidget* panel() const override { return m_panel; }

protected:
    QRect panelGeometry() const override;

private:
    QWidget* m_panel;
    BvLabel* m_title;
    BvLabel* m_text;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    QList<QPushButton*> m_actions;
};
