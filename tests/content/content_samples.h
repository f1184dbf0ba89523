/*
 * Builds one small valid document as a JSON value that a test can edit by position before turning
 * it into bytes for the parser or a Loader. Because the edits go by position, the order of the
 * nodes and actions is part of what the tests rely on. A change to a value here must be matched in
 * the tests that read it back.
 */
#pragma once
// A valid content document using every kind of node and action, as JSON to
// mutate and as bytes, shared by the content tests.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"

namespace lumora::testing {

// A 2x2 red PNG.
inline const char* const SamplePngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII=";

inline nlohmann::json sampleDocument() {
  using nlohmann::json;
  // In a brace list, nlohmann::json makes an object when every entry is a pair that starts with a
  // text, and a list otherwise. So the labels become an object, while the span {3, 5} stays a list
  // of two numbers.
  return json{
      {"format", "lumora-content"},
      {"version", 1},
      {"frames", 10},
      {"labels", {{"intro", 1}, {"later", 8}}},
      {"nodes",
       json::array({
           {{"type", "rect"}, {"name", "backdrop"}, {"x", 0}, {"y", 0}, {"width", 1200}, {"height", 500},
            {"fill", "#f4f1ea"}},
           {{"type", "text"}, {"name", "title"}, {"x", 20}, {"y", 10}, {"width", 1160}, {"height", 140},
            {"text", "What is 7 × 8?"}, {"size", 30}, {"colour", "#1B1B1F"}, {"align", "left"},
            {"valign", "middle"}, {"wrap", true}, {"bold", true}},
           {{"type", "roundRect"}, {"name", "panel"}, {"x", 20}, {"y", 370}, {"width", 1160}, {"height", 130},
            {"radius", 12}, {"fill", "#ffffff"}, {"stroke", "#5a5f6b"}, {"strokeWidth", 2}, {"frames", {3, 5}}},
           {{"type", "image"}, {"name", "picture"}, {"x", 900}, {"y", 160}, {"width", 64}, {"height", 64},
            {"png", SamplePngBase64}, {"alpha", 0.5}, {"frames", {8, 10}}},
           {{"type", "group"}, {"name", "answers"}, {"x", 130}, {"y", 160},
            {"children", json::array({
                             {{"type", "text"}, {"name", "first"}, {"width", 1000}, {"height", 84}, {"text", "56"}},
                             {{"type", "text"}, {"name", "second"}, {"y", 100}, {"width", 1000}, {"height", 84},
                              {"text", "54"}, {"visible", false}},
                         })}},
       })},
      {"actions", json::array({
                      {{"frame", 2}, {"do", "stopSound"}},
                      {{"frame", 6}, {"do", "gotoAndPlay"}, {"to", "later"}},
                      {{"frame", 9}, {"do", "stop"}},
                  })},
  };
}

// Copies the string byte for byte without a closing zero; a character such as × takes two bytes in
// UTF-8.
inline Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes sampleBytes() { return toBytes(sampleDocument().dump()); }

}  // namespace lumora::testing
