#pragma once
// A content module as data: scene nodes, a timeline of frames and labels, and
// the few actions the content may run on its own timeline. What a parsed
// document holds has passed every check of the parser.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/display_nodes.h"

namespace lumora::content {

inline constexpr const char* FormatName = "lumora-content";
inline constexpr int FormatVersion = 1;

enum class NodeKind { Text, Rect, RoundRect, Image, Group };

// One scene node. Which fields count depends on the kind; the rest keep their defaults.
struct Node {
  NodeKind kind = NodeKind::Rect;
  std::string name;
  double x = 0, y = 0;
  double alpha = 1;
  bool visible = true;
  // The frames on which a top-level node stands (both included); a group's
  // children stand wherever their group does.
  int firstFrame = 1, lastFrame = 1;

  double width = 0, height = 0;  // text, rectangles, images

  // Rect and RoundRect.
  double radius = 0;  // RoundRect only, > 0
  std::optional<Colour> fill;
  std::optional<Colour> stroke;
  double strokeWidth = 0;

  // Text.
  std::string text;
  double size = 24;
  Colour colour = 0x000000;
  TextField::Align align = TextField::Align::Left;
  bool middle = false;  // centred vertically in its box
  bool wrap = false;
  bool bold = false;

  // Image: the PNG file's bytes.
  std::shared_ptr<const Bytes> png;

  // Group.
  std::vector<Node> children;
};

enum class ActionKind { Stop, Play, GotoAndStop, GotoAndPlay, StopSound };

// An action run when the timeline enters its frame. A go-to names a frame
// number or a label (exactly one of the two).
struct Action {
  int frame = 1;
  ActionKind kind = ActionKind::Stop;
  int toFrame = 0;
  std::string toLabel;
};

struct Document {
  int frames = 1;
  std::map<std::string, int> labels;  // name -> frame
  std::vector<Node> nodes;            // top-level nodes, bottom to top
  std::vector<Action> actions;        // per frame, run in the order listed

  // The frame an action goes to (its label resolved); 0 when it goes nowhere.
  int targetFrame(const Action& a) const;
};

}  // namespace lumora::content
