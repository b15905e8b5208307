#pragma once

#include "widgets/bv_dialog.h"

#include <QPointer>

#include <optional>

class QPushButton;

// What goes to the AI service, to whom and why, asked once before the first
// AI use. Only its buttons close it; a tap outside does nothing.
class DialogoConsensoAi : public BvDialog
{
    Q_OBJECT
public:
    explicit DialogoConsensoAi(QWidget* context);

    QPushButton* annulla() const { return m_annulla; }
    QPushButton* accetta() const { return m_accetta; }
    QPushButton* privacy() const { return m_privacy; }

    // The answer: yes, no, or nothing when closed another way.
    static QCoro::Task<std::optional<bool>> chiedi(QWidget* contesto);
    // What an AI feature of a screen awaits before it runs: true when it may
    // run now. A screen no longer shown gets no dialog and false.
    static QCoro::Task<bool> assicura(QWidget* contesto);

private:
    static QCoro::Task<std::optional<bool>> chiediSeMostrato(QPointer<QWidget> contesto);

    QPushButton* m_annulla;
    QPushButton* m_accetta;
    QPushButton* m_privacy;
};
