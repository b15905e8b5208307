#pragma once

// Shared by the resource script and the code that loads its icon.
#define IDI_APP_ICON 101
