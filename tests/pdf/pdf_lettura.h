#pragma once

// Moved to the shared harness; kept while tests still include this path.
#include "support/pdf_lettura.h"
