#pragma once

// Moved to the shared harness (link brivana_test_screens); kept while tests still include this path.
#include "support/screens_fixture.h"
