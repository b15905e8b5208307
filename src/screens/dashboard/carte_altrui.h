#pragma once

#include "core/value.h"

class QWidget;

// The cards of the assistant, notifications and partner offers, as the dashboards place them.
namespace CarteAltrui {

QWidget* assistente(const ValueMap& contesto);
QWidget* campanellaNotifiche();
QWidget* doveMettere();
QWidget* contiIncassi();

} // namespace CarteAltrui
