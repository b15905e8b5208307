#pragma once

// The registry tests' names for the shared harness.
#include "support/ui_test.h"
#include "support/wait_for.h"

#include "widgets/bv_dialog.h"
#include "widgets/bv_snack.h"

#include <QTest>

namespace RegistroTest {

using namespace TestUi;

inline QPushButton* bottone(const QWidget* dentro, const QString& testo)
{
    return TestUi::pulsante(dentro, testo);
}

} // namespace RegistroTest
