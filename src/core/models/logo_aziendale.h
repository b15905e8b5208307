#pragma once

#include <QByteArray>

// The company logo: a PNG, and whether it is light on transparent (drawn
// straight onto the dark document header, without a white plate).
struct LogoAziendale
{
    QByteArray png;
    bool chiaro = false;
    int larghezza = 0; // 0 when read back from the store
    int altezza = 0;

    friend bool operator==(const LogoAziendale&, const LogoAziendale&) = default;
};
