/*
 * Builds the two profile screens without a parent and moves the completion callback into each, so
 * callers handle a plain QWidget.
 */
#include "screens/accesso/gate_pagine.h"

#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_setup_screen.h"

namespace GatePagine {

QWidget* profiloSetup(std::function<void()> alTermine)
{
    return new ProfiloSetupScreen(std::move(alTermine));
}

QWidget* fatturazioneGuidata(std::function<void()> alTermine)
{
    return new ProfiloFatturazioneScreen(std::move(alTermine));
}

} // namespace GatePagine
