#pragma once

#include "theme/bv_colors.h"

#include <QString>

class BvCampo;
class BvLabel;
class GlassCard;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The small pieces every card of the invoice editor is made of.
namespace EditorUi {

// A card with `titolo` as its kicker heading and, at the right, `azione` when given.
GlassCard* card(const QString& titolo, QWidget* azione = nullptr, BvLabel** intestazione = nullptr);
QVBoxLayout* corpo(GlassCard* card);
// A wrapped note in small text.
BvLabel* nota(const QString& testo, const QColor& colore = BvColors::textMut());
// A field with its caption above; `nome` becomes the editor's object name.
BvCampo* campo(const QString& etichetta, const QString& nome, const QString& aiuto = {});
// Side by side, `stretch` per widget (0 keeps the widget's own width).
QHBoxLayout* affianca(const QList<QWidget*>& widgets, const QList<int>& stretch = {});

} // namespace EditorUi
