#pragma once

#include "widgets/bv_icon.h"

#include <QWidget>
#include <functional>

// Stands in for a screen that a later part of the application brings. It
// keeps the completion action the real screen will be given, so the road
// around it can already be walked.
class SezioneNonDisponibile : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTesto = QStringLiteral("Questa sezione non è ancora disponibile.");

    SezioneNonDisponibile(BvIcon icona, const QString& titolo, std::function<void()> alTermine = {},
                          QWidget* parent = nullptr);
    QString titolo() const { return m_titolo; }
    // What the real screen does when the user is done with it.
    void completa();

private:
    QString m_titolo;
    std::function<void()> m_alTermine;
};
