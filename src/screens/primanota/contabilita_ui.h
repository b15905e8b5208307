#pragma once

#include <QWidget>

#include <functional>

class BvLabel;
class BvScelta;

// What the cash-book and cost-centre pages share on screen.
namespace ContabilitaUi {

// The current year, the one before and the year shown, newest first.
BvScelta* sceltaAnno(int annoMostrato, std::function<void(int)> scelto);
// The spinner that stands in for the content while the page reads.
QWidget* attesa(int margine);
// The red line under a dialog's fields that says why it was not saved; hidden until then.
BvLabel* messaggioDialogo();

} // namespace ContabilitaUi
