#pragma once

#include "core/situazione/situazione_data.h"

class QWidget;

// The "Geografica" tab: the map of provinces, then the tables by country and by province.
namespace SituazioneGeografica {

QWidget* geografica(const SituazioneData& d);
QWidget* mappaGeo(const SituazioneData& d);

} // namespace SituazioneGeografica
