#pragma once

#include "services/documenti/firma_service.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// "Come deve firmare?": the simple or the advanced signature; nothing after
// "Annulla" or when the dialog is dismissed.
QCoro::Task<std::optional<LivelloFirma>> chiediLivelloFirma(QWidget* context);
