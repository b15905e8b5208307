#pragma once

// The screens' name for the kit's guard of unsaved changes.
#include "widgets/guardia_modifiche.h"

namespace ModificheNonSalvate = GuardiaModifiche;
