#pragma once

#include <QWidget>
#include <functional>

// The two screens of the fiscal profile that the authenticated gate shows,
// each given the action to run when the user is done with it.
namespace GatePagine {

// The first-run wizard.
QWidget* profiloSetup(std::function<void()> alTermine);
// The billing-data screen in its guided form (after a save or a skip).
QWidget* fatturazioneGuidata(std::function<void()> alTermine);

} // namespace GatePagine
