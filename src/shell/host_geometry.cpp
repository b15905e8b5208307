#include "shell/host_geometry.h"

HostRect scaleForDpi(const HostRect& logical, unsigned dpi)
{
    const double factor = double(dpi) / 96.0;
    // static_cast truncates toward zero, as the window must.
    return {static_cast<int>(logical.x * factor), static_cast<int>(logical.y * factor),
            static_cast<int>(logical.width * factor), static_cast<int>(logical.height * factor)};
}
