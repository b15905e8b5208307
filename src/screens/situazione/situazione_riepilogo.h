#pragma once

#include "core/situazione/situazione_data.h"

class QWidget;

// The "Riepilogo" and "Trimestrale" tab bodies.
namespace SituazioneRiepilogo {

QWidget* riepilogo(const SituazioneData& d);
QWidget* trimestrale(const SituazioneData& d, int anno);

} // namespace SituazioneRiepilogo
