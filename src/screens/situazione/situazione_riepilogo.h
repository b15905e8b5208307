#pragma once

#include "core/situazione/situazione_data.h"

class QWidget;

// The "Riepilogo" and "Trimestrale" tab bodies.
namespace SituazioneRiepilogo {

QWidget* _riepilogo(const SituazioneData& d);
QWidget* _trimestrale(const SituazioneData& d, int anno);

} // namespace SituazioneRiepilogo
