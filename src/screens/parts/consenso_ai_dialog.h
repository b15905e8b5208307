#pragma once

#include "widgets/bv_dialog.h"

#include <optional>

class QPushButton;

// What goes to the AI service, to whom and why, asked once before the first
// AI use. Only its buttons close it; a tap outside does nothing.
class ConsensoAiDialog : public BvDialog
{
    Q_OBJECT
public:
    explicit ConsensoAiDialog(QWidget* context);

    QPushButton* annulla() const { return m_annulla; }
    QPushButton* accetta() const { return m_accetta; }
    QPushButton* privacy() const { return m_privacy; }

    // The answer: yes, no, or nothing when closed another way. Installed in
    // AiConsentService at start-up.
    static QCoro::Task<std::optional<bool>> chiedi(QWidget* contesto);

private:
    QPushButton* m_annulla;
    QPushButton* m_accetta;
    QPushButton* m_privacy;
};
