/*
 * Turns a Document into indented JSON text and returns that text as bytes. encodeDocument builds
 * the labels, the node tree and the action list as JSON values, with encodeNode recursing through
 * groups, and dumps them together at the end. No limits are checked here. The field names and
 * value spellings have to match those in content_parser.cpp, or the output could not be read back.
 */
#include "content/content_encoder.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "content/image_data.h"

namespace lumora::content {
namespace {

using json = nlohmann::json;

// Whole values become integers, so 12.0 is written as 12 while 0.5 stays a fraction. The bound
// keeps the cast within the range where a double holds every integer exactly; infinities and NaN
// fail the first test and are never cast.
json number(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
  return v;
}

std::string colourText(Colour c) {
  // Room for '#', six digits and the terminating null; the mask below keeps higher bits from
  // adding a seventh digit.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

const char* typeName(NodeKind k) {
  switch (k) {
    case NodeKind::Text: return "text";
    case NodeKind::Rect: return "rect";
    case NodeKind::RoundRect: return "roundRect";
    case NodeKind::Image: return "image";
    case NodeKind::Group: return "group";
  }
  return "rect";
}

const char* alignName(TextField::Align a) {
  switch (a) {
    case TextField::Align::Left: return "left";
    case TextField::Align::Centre: return "centre";
    case TextField::Align::Right: return "right";
  }
  return "left";
}

const char* actionName(ActionKind k) {
  switch (k) {
    case ActionKind::Stop: return "stop";
    case ActionKind::Play: return "play";
    case ActionKind::GotoAndStop: return "gotoAndStop";
    case ActionKind::GotoAndPlay: return "gotoAndPlay";
    case ActionKind::StopSound: return "stopSound";
  }
  return "stop";
}

json encodeNode(const Node& n, bool topLevel) {
  json j{{"type", typeName(n.kind)}, {"name", n.name}, {"x", number(n.x)}, {"y", number(n.y)}};
  // Alpha 1 and visible true are left out because the parser falls back to the same values.
  if (n.alpha != 1) j["alpha"] = number(n.alpha);
  if (!n.visible) j["visible"] = false;
  // The parser refuses a frames field on a group's child, so only top-level nodes get one.
  if (topLevel) j["frames"] = json::array({n.firstFrame, n.lastFrame});
  if (n.kind != NodeKind::Group) {
    j["width"] = number(n.width);
    j["height"] = number(n.height);
  }
  switch (n.kind) {
    case NodeKind::Text:
      j["text"] = n.text;
      j["size"] = number(n.size);
      j["colour"] = colourText(n.colour);
      j["align"] = alignName(n.align);
      j["valign"] = n.middle ? "middle" : "top";
      j["wrap"] = n.wrap;
      j["bold"] = n.bold;
      break;
    case NodeKind::RoundRect:
      j["radius"] = number(n.radius);
      [[fallthrough]];
    case NodeKind::Rect:
      if (n.fill) j["fill"] = colourText(*n.fill);
      if (n.stroke) {
        j["stroke"] = colourText(*n.stroke);
        j["strokeWidth"] = number(n.strokeWidth);
      }
      break;
    case NodeKind::Image:
      j["png"] = n.png ? encodeBase64(*n.png) : std::string();
      break;
    case NodeKind::Group: {
      json kids = json::array();
      for (const auto& k : n.children) kids.push_back(encodeNode(k, false));
      j["children"] = std::move(kids);
      break;
    }
  }
  return j;
}

}  // namespace

Bytes encodeDocument(const Document& doc) {
  json labels = json::object();
  for (const auto& [name, frame] : doc.labels) labels[name] = frame;
  json nodes = json::array();
  for (const auto& n : doc.nodes) nodes.push_back(encodeNode(n, true));
  json actions = json::array();
  for (const auto& a : doc.actions) {
    json j{{"frame", a.frame}, {"do", actionName(a.kind)}};
    if (a.kind == ActionKind::GotoAndStop || a.kind == ActionKind::GotoAndPlay) {
      // The label is tested first, as in Document::targetFrame, so both agree on which target
      // counts.
      if (a.toLabel.empty()) j["to"] = a.toFrame;
      else j["to"] = a.toLabel;
    }
    actions.push_back(std::move(j));
  }
  json root{{"format", FormatName}, {"version", FormatVersion}, {"frames", doc.frames},
            {"labels", std::move(labels)}, {"nodes", std::move(nodes)}, {"actions", std::move(actions)}};
  // Invalid UTF-8 is replaced rather than thrown on; the parser would refuse it anyway.
  std::string text = root.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  return Bytes(text.begin(), text.end());
}

}  // namespace lumora::content
