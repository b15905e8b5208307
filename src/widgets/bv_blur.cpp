#include "widgets/bv_blur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Box sizes whose three passes approximate a Gaussian of `sigma`.
void boxSizes(double sigma, int sizes[3])
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
}

// One running-sum box pass over `count` pixels spaced by `stride`.
void boxLine(const quint32* src, quint32* dst, int count, int stride, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    const int window = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, int sign) {
        sum[0] += sign * int(px & 0xff);
        sum[1] += sign * int((px >> 8) & 0xff);
        sum[2] += sign * int((px >> 16) & 0xff);
        sum[3] += sign * int((px >> 24) & 0xff);
    };
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        dst[i * stride] = quint32(sum[0] / window) | (quint32(sum[1] / window) << 8) |
                          (quint32(sum[2] / window) << 16) | (quint32(sum[3] / window) << 24);
        add(at(i + radius + 1), 1);
        add(at(i - radius), -1);
    }
}

} // namespace

void bvBlur(QImage& image, double sigma)
{
    if (sigma <= 0.3 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* data = reinterpret_cast<quint32*>(image.bits());
    std::vector<quint32> tmp(size_t(stride) * h);
    int sizes[3];
    boxSizes(sigma, sizes);
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (sizes[pass] - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(data + y * stride, tmp.data() + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(tmp.data() + x, data + x, h, stride, r);
    }
}
