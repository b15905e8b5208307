#pragma once

// The top-level window is described in logical pixels (96 dpi) and created in
// physical ones: every value is scaled by dpi / 96 and truncated toward zero.
struct HostRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const HostRect&, const HostRect&) = default;
};

inline constexpr HostRect kHostWindowLogical{10, 10, 1280, 720};
inline constexpr const char* kHostWindowTitle = "Brivana";

HostRect scaleForDpi(const HostRect& logical, unsigned dpi);
