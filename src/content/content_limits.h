#pragma once
// Bounds on a content document. Content comes from the device's shared
// storage, so every size is capped before anything is built from it.
#include <cstddef>
#include <cstdint>

namespace lumora::content::limits {

inline constexpr std::size_t MaxDocumentBytes = 1u << 20;  // the whole file
inline constexpr int MaxJsonDepth = 32;                    // nested arrays and objects
inline constexpr int MaxNodes = 256;                       // every node, groups' children included
inline constexpr int MaxGroupDepth = 8;                    // a top-level node is depth 1
inline constexpr std::size_t MaxTextBytes = 4096;          // one text node, UTF-8
inline constexpr std::size_t MaxNameBytes = 64;            // node and label names
inline constexpr int MaxFrames = 10000;
inline constexpr int MaxLabels = 64;
inline constexpr int MaxActions = 512;
inline constexpr std::size_t MaxImageBytes = std::size_t{512} * 1024;  // one decoded PNG
inline constexpr std::uint32_t MaxImageSide = 4096;        // PNG width and height, in pixels
inline constexpr double MaxCoordinate = 10000;             // |x|, |y|
inline constexpr double MaxExtent = 10000;                 // width, height
inline constexpr double MinFontSize = 4;
inline constexpr double MaxFontSize = 400;
inline constexpr double MaxStrokeWidth = 100;

}  // namespace lumora::content::limits
