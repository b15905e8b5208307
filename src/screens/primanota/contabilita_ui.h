#pragma once

#include <QWidget>

#include <functional>

class BvScelta;

// What the cash-book and cost-centre pages share on screen.
namespace ContabilitaUi {

// The current year, the one before and the year shown, newest first.
BvScelta* sceltaAnno(int annoMostrato, std::function<void(int)> scelto);
// The spinner that stands in for the content while the page reads.
QWidget* attesa(int margine);

} // namespace ContabilitaUi
