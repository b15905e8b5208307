#pragma once

// Opens a console of the process's own and sends standard output and error there.
void AttachDebugConsole();
