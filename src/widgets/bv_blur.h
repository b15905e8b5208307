#pragma once

class QImage;

// Gaussian blur of `image` in place (three box passes, as close as the eye
// tells). The image must be ARGB32 premultiplied; sigma is in its own pixels.
void bvBlur(QImage& image, double sigma);
