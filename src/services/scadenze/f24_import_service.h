#pragma once

#include "services/comuni/picked_doc.h"

#include "core/models/f24_result.h"

#include <QCoroTask>

#include <optional>

// Has the backend read an F24 form the user picks (PDF or photo).
class F24ImportService
{
public:
    static F24ImportService& instance();

    // Nothing when the dialog is closed without a file.
    QCoro::Task<std::optional<PickedDoc>> pick();
    // Through parseF24; an answer that is not a map fails the reading.
    QCoro::Task<F24Result> analyze(PickedDoc doc);

private:
    F24ImportService() = default;
};
