// codec.h -- the frame's files: JPEG artefacts through libjpeg, grey PNGs through zlib
#ifndef BIZCARD_EVAL_SCENE_CODEC_H
#define BIZCARD_EVAL_SCENE_CODEC_H

#include <string>

#include "scene/scene.h"

namespace bizcard_eval {

// Encodes the frame as a grey JPEG of `quality` and decodes it back in place (the integer
// DCT both ways, which libjpeg computes alike on every machine).
bool JpegRoundTrip(int quality, GreyImage* image, std::string* reason);

// Writes an 8-bit grey PNG: rows filtered by their upper neighbour, deflate's fastest
// level; the same bytes for the same pixels with the same zlib.
bool WriteGreyPng(const std::string& path, const GreyImage& image, std::string* reason);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_CODEC_H
