#pragma once

// Moved to the shared harness; kept while tests still include this path.
#include "support/ui_test.h"

namespace KitFixture {
using TestUi::ClockedWindow;
using TestUi::installTheme;
using TestUi::settle;
} // namespace KitFixture
