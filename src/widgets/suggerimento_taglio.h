#pragma once

#include <QString>

class QWidget;

// A text the kit cuts with "…" is read whole in the tooltip. `nostro` remembers
// that the tooltip was set here, so a tooltip the caller gave is never touched
// and the one set here goes once the text fits again.
void bvSuggerimentoSeTagliato(QWidget* widget, bool tagliato, const QString& intero, bool& nostro);
