#pragma once

#include "widgets/bv_icon.h"

#include <QWidget>

// Stands in for a screen that a later part of the application brings.
class SezioneNonDisponibile : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTesto = QStringLiteral("Questa sezione non è ancora disponibile.");

    SezioneNonDisponibile(BvIcon icona, const QString& titolo, QWidget* parent = nullptr);
    QString titolo() const { return m_titolo; }

private:
    QString m_titolo;
};
