/*
 * Builds the tax profile page and the billing data page, each a SezioneNonDisponibile that takes
 * over the caller's completion callback, gets an object name of its own and is returned inside a
 * GlassBackground.
 */
#include "screens/gate_pagine.h"

#include "screens/sezione_non_disponibile.h"
#include "widgets/glass_background.h"

namespace GatePagine {

QWidget* profiloSetup(std::function<void()> alTermine)
{
    auto* page = new SezioneNonDisponibile("badge", QStringLiteral("Configura il tuo profilo fiscale"),
                                           std::move(alTermine));
    page->setObjectName(QStringLiteral("profiloSetup"));
    return new GlassBackground(page);
}

QWidget* fatturazioneGuidata(std::function<void()> alTermine)
{
    auto* page = new SezioneNonDisponibile("receipt", QStringLiteral("Dati di fatturazione"), std::move(alTermine));
    page->setObjectName(QStringLiteral("profiloFatturazione"));
    return new GlassBackground(page);
}

} // namespace GatePagine
