#pragma once

// Moved to the shared harness; kept while tests still include this path.
#include "support/recording_proxy.h"
