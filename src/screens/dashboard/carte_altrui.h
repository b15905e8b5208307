#pragma once

#include "core/value.h"

class QWidget;

// The cards of the assistant, notifications and partner offers on the
// dashboards; null while an area has none to give.
namespace CarteAltrui {

QWidget* assistente(const ValueMap& contesto);
QWidget* campanellaNotifiche();
QWidget* doveMettere();
QWidget* contiIncassi();

} // namespace CarteAltrui
