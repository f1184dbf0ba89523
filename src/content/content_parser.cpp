/*
 * Turns the raw bytes of a content file into a checked Document, or into the first reason for
 * refusing it. parseDocument bounds size and nesting before the JSON library sees the text, then
 * hands the parsed tree to a DocumentReader. That class reads frames, labels, nodes and actions in
 * this order, since later parts are checked against earlier ones, and ends by following the go-to
 * chains. It reads typed fields through Reader, which also holds the one error text; a false
 * return travels up the calls and ends as nullopt.
 */
#include "content/content_parser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_limits.h"
#include "content/image_data.h"

namespace lumora::content {
namespace {

using json = nlohmann::json;
using Keys = std::vector<std::string_view>;

// The deepest nesting of arrays and objects, counted on the raw text before
// parsing, so that nothing later (parsing, walking, freeing) can go too deep.
bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  // Brackets inside a string are text and must not count. The escape flag keeps an escaped quote
  // from ending the string early, and a doubled backslash from hiding the real closing quote.
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') --depth;
  }
  return true;
}

// A text from the document made safe to put into a reason: short and printable.
std::string shown(std::string_view s) {
  std::string out;
  // Works on bytes, so a UTF-8 letter of two bytes shows as two question marks, and the cut at 40
  // can't leave half a character behind.
  for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (s.size() > 40) out += "...";
  return "\"" + out + "\"";
}

// A letter or underscore, then letters, digits and underscores: "page_2" passes, "2page" and "a-b"
// do not. The casts are needed because the cctype functions are undefined for negative char
// values.
bool validName(const std::string& s) {
  if (s.empty() || s.size() > limits::MaxNameBytes) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Text the renderer can draw: no control characters but line breaks and tabs.
bool drawableText(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    // Bytes of 0x80 and above, which make up multi-byte UTF-8 characters, must compare as large
    // values; as a signed char they would be negative and look like control characters.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n' && c != '\t') || u == 0x7F;
  });
}

// Takes exactly '#' and six hex digits in either case, so "#fff" is refused. Each digit shifts the
// earlier ones up four bits: "#ff8000" gives 0xFF8000.
std::optional<Colour> parseColour(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  Colour c = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    char h = s[i];
    int v = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
    if (v < 0) return std::nullopt;
    c = (c << 4) | static_cast<Colour>(v);
  }
  return c;
}

// Ties a type's spelling in the document to its NodeKind and to the fields it may carry. A new
// kind needs a row here, a case in DocumentReader::readNode and the matching output in the
// encoder.
struct KindSpec {
  std::string_view type;
  NodeKind kind;
  Keys fields;
};

// The node types and the fields each may carry besides the common ones.
const std::vector<KindSpec>& kindSpecs() {
  static const std::vector<KindSpec> specs{
      {"text", NodeKind::Text, {"text", "width", "height", "size", "colour", "align", "valign", "wrap", "bold"}},
      {"rect", NodeKind::Rect, {"width", "height", "fill", "stroke", "strokeWidth"}},
      {"roundRect", NodeKind::RoundRect, {"width", "height", "radius", "fill", "stroke", "strokeWidth"}},
      {"image", NodeKind::Image, {"png", "width", "height"}},
      {"group", NodeKind::Group, {"children"}},
  };
  return specs;
}

// Closed lists for Reader::onlyKeys: a field that is read somewhere but not listed here or in
// kindSpecs makes the whole document fail as having an unknown field.
const Keys CommonFields{"type", "name", "x", "y", "alpha", "visible"};
const Keys DocumentFields{"format", "version", "frames", "labels", "nodes", "actions"};
const Keys ActionFields{"frame", "do", "to"};

// These spellings are the file format, and the encoder writes the same ones from its own switch
// statements, so change both together.
const std::vector<std::pair<std::string_view, ActionKind>> ActionNames{
    {"stop", ActionKind::Stop},
    {"play", ActionKind::Play},
    {"gotoAndStop", ActionKind::GotoAndStop},
    {"gotoAndPlay", ActionKind::GotoAndPlay},
    {"stopSound", ActionKind::StopSound},
};
const std::vector<std::pair<std::string_view, TextField::Align>> AlignNames{
    {"left", TextField::Align::Left}, {"centre", TextField::Align::Centre}, {"right", TextField::Align::Right}};
const std::vector<std::pair<std::string_view, bool>> VerticalAlignNames{{"top", false}, {"middle", true}};

bool isGoto(ActionKind k) { return k == ActionKind::GotoAndStop || k == ActionKind::GotoAndPlay; }

// Reads typed fields of one JSON object, keeping the first refusal.
class Reader {
 public:
  std::string why;

  // Returns false so that a check can report and leave in one statement. Only the first reason is
  // kept, so a caller that fails again while unwinding can't cover the more exact inner one.
  bool fail(const std::string& path, const std::string& message) {
    if (why.empty()) why = path + ": " + message;
    return false;
  }

  // Gives a pointer into obj, valid only while that object lives unchanged; null means the key is
  // absent, which differs from a key holding JSON null.
  const json* member(const json& obj, std::string_view key) const {
    auto it = obj.find(std::string(key));
    return it == obj.end() ? nullptr : &*it;
  }

  // Refusing unknown keys means a misspelt optional field, such as "alhpa", is reported instead of
  // silently leaving the default in place.
  bool onlyKeys(const json& obj, const std::string& path, std::initializer_list<const Keys*> allowed) {
    for (const auto& item : obj.items()) {
      bool known = std::any_of(allowed.begin(), allowed.end(), [&](const Keys* keys) {
        return std::find(keys->begin(), keys->end(), item.key()) != keys->end();
      });
      if (!known) return fail(path, "unknown field " + shown(item.key()));
    }
    return true;
  }

  // Whole numbers only; a fraction, a text or a number out of range is refused.
  bool integer(const json& obj, std::string_view key, const std::string& path, std::int64_t lo, std::int64_t hi,
               int& out, bool required) {
    const json* v = member(obj, key);
    // An absent optional field counts as success and leaves out untouched, so the caller must have
    // put the default there first. The other typed readers follow the same rule.
    if (!v) return !required || fail(path, "missing " + std::string(key));
    std::string where = path + "." + std::string(key);
    if (!v->is_number_integer()) return fail(where, "not a whole number");
    // A value above the signed 64-bit range would wrap in the conversion below and might land
    // inside lo..hi, so large unsigned numbers are refused first. The cast of hi relies on it not
    // being negative.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
      return fail(where, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    auto n = v->get<std::int64_t>();
    if (n < lo || n > hi) return fail(where, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    out = static_cast<int>(n);
    return true;
  }

  bool number(const json& obj, std::string_view key, const std::string& path, double lo, double hi, double& out,
              bool required) {
    const json* v = member(obj, key);
    if (!v) return !required || fail(path, "missing " + std::string(key));
    std::string where = path + "." + std::string(key);
    if (!v->is_number()) return fail(where, "not a number");
    double d = v->get<double>();
    // The bounds alone would let NaN through, since both comparisons with it are false.
    if (!std::isfinite(d) || d < lo || d > hi) return fail(where, "out of range");
    out = d;
    return true;
  }

  bool boolean(const json& obj, std::string_view key, const std::string& path, bool& out) {
    const json* v = member(obj, key);
    if (!v) return true;
    if (!v->is_boolean()) return fail(path + "." + std::string(key), "not true or false");
    out = v->get<bool>();
    return true;
  }

  bool text(const json& obj, std::string_view key, const std::string& path, std::size_t maxBytes, std::string& out,
            bool required) {
    const json* v = member(obj, key);
    if (!v) return !required || fail(path, "missing " + std::string(key));
    std::string where = path + "." + std::string(key);
    if (!v->is_string()) return fail(where, "not a text");
    const auto& s = v->get_ref<const std::string&>();
    if (s.size() > maxBytes) return fail(where, "longer than " + std::to_string(maxBytes) + " bytes");
    out = s;
    return true;
  }

  bool colour(const json& obj, std::string_view key, const std::string& path, std::optional<Colour>& out) {
    std::string s;
    if (!text(obj, key, path, 16, s, false)) return false;
    // An absent field also leaves s empty, so presence is asked for separately: absent keeps out
    // as it was, while a present but empty text goes on and is refused as no colour.
    if (!member(obj, key)) return true;
    out = parseColour(s);
    return out || fail(path + "." + std::string(key), "not a colour \"#rrggbb\"");
  }

  // Looks a text up in a table of spellings and stores the paired value. The match is exact, so
  // "Left" is not "left", and out changes only on a match.
  template <class T>
  bool choice(const json& obj, std::string_view key, const std::string& path,
              const std::vector<std::pair<std::string_view, T>>& names, T& out, bool required) {
    std::string s;
    if (!text(obj, key, path, 32, s, required)) return false;
    if (!member(obj, key)) return true;
    for (const auto& [name, value] : names)
      if (name == s) {
        out = value;
        return true;
      }
    return fail(path + "." + std::string(key), "unknown value " + shown(s));
  }
};

class DocumentReader {
 public:
  // Fills doc_ and moves it out at the end, so a reader serves for one document only. After
  // nullopt the reason is in why().
  std::optional<Document> read(const json& root) {
    if (!root.is_object()) return refuse("document", "not a JSON object");
    std::string format;
    if (!r_.text(root, "format", "document", 64, format, true)) return std::nullopt;
    if (format != FormatName) return refuse("document.format", "not a content document: " + shown(format));
    const json* version = r_.member(root, "version");
    if (!version) return refuse("document", "missing version");
    // Format and version come before the check for unknown fields, so a document of another
    // version is refused for its version and not for some field this one doesn't know.
    if (!version->is_number_integer() || *version != FormatVersion)
      return refuse("document.version", "unsupported version " + shown(version->dump()));
    if (!r_.onlyKeys(root, "document", {&DocumentFields})) return std::nullopt;

    // The frame count has to be known first: labels, node spans and actions are all range-checked
    // against doc_.frames.
    if (!r_.integer(root, "frames", "document", 1, limits::MaxFrames, doc_.frames, true)) return std::nullopt;
    // The order matters here too. Actions look their labels up in doc_.labels, and the flow check
    // needs the complete action list.
    if (!readLabels(root) || !readNodes(root) || !readActions(root) || !checkActionFlow()) return std::nullopt;
    return std::move(doc_);
  }

  const std::string& why() const { return r_.why; }

 private:
  // Lets read() report and return an empty optional in one statement, as fail does for the bool
  // methods.
  std::nullopt_t refuse(const std::string& path, const std::string& message) {
    r_.fail(path, message);
    return std::nullopt;
  }

  bool readLabels(const json& root) {
    const json* labels = r_.member(root, "labels");
    if (!labels) return true;
    if (!labels->is_object()) return r_.fail("document.labels", "not an object");
    if (labels->size() > static_cast<std::size_t>(limits::MaxLabels))
      return r_.fail("document.labels", "more than " + std::to_string(limits::MaxLabels) + " labels");
    for (const auto& item : labels->items()) {
      std::string path = "labels." + shown(item.key());
      if (!validName(item.key())) return r_.fail(path, "not a valid label name");
      int frame = 0;
      // Reader::integer takes an object and a key, so the bare value is wrapped in a small object
      // to reuse its type and range checks. readSpan does the same with its pair.
      json holder{{"frame", item.value()}};
      if (!r_.integer(holder, "frame", path, 1, doc_.frames, frame, true)) return false;
      doc_.labels[item.key()] = frame;
    }
    return true;
  }

  bool readNodes(const json& root) {
    const json* nodes = r_.member(root, "nodes");
    if (!nodes) return r_.fail("document", "missing nodes");
    return readNodeList(*nodes, "nodes", 1, doc_.nodes);
  }

  // Reads the top-level list and, through readNode, each group's children, so the two methods
  // recurse into each other. The depth test bounds that recursion: a group at depth 8 asks for a
  // list at depth 9 and is refused, even when its list is empty.
  bool readNodeList(const json& list, const std::string& path, int depth, std::vector<Node>& out) {
    if (!list.is_array()) return r_.fail(path, "not a list");
    if (depth > limits::MaxGroupDepth)
      return r_.fail(path, "groups nested deeper than " + std::to_string(limits::MaxGroupDepth));
    // The whole list is counted before any of its nodes is read, and the count runs on across
    // groups. With 200 top-level nodes, a group of 57 children would make 257 and is refused
    // before memory is reserved for them.
    if (nodeCount_ + list.size() > static_cast<std::size_t>(limits::MaxNodes))
      return r_.fail(path, "more than " + std::to_string(limits::MaxNodes) + " nodes");
    nodeCount_ += static_cast<int>(list.size());
    // Names need to be unique among siblings only; nodes in different groups may share one.
    std::set<std::string> names;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string at = path + "[" + std::to_string(i) + "]";
      Node node;
      if (!readNode(list[i], at, depth, node)) return false;
      if (!names.insert(node.name).second) return r_.fail(at, "a second node named " + shown(node.name));
      out.push_back(std::move(node));
    }
    return true;
  }

  // The type comes first because it decides which other fields are allowed. Optional fields that
  // are absent keep the defaults Node was built with, so n must be a fresh node.
  bool readNode(const json& j, const std::string& path, int depth, Node& n) {
    if (!j.is_object()) return r_.fail(path, "not an object");
    std::string type;
    if (!r_.text(j, "type", path, 32, type, true)) return false;
    auto kindInfo = std::find_if(kindSpecs().begin(), kindSpecs().end(), [&](const KindSpec& s) { return s.type == type; });
    if (kindInfo == kindSpecs().end()) return r_.fail(path + ".type", "unknown node type " + shown(type));
    n.kind = kindInfo->kind;
    static const Keys TopLevelOnly{"frames"};
    bool topLevel = depth == 1;
    // The list of allowed sets has a fixed length, so for a group's child the common fields simply
    // stand in twice where a top-level node gets "frames".
    if (!r_.onlyKeys(j, path, {&CommonFields, &kindInfo->fields, topLevel ? &TopLevelOnly : &CommonFields}))
      return false;

    if (!r_.text(j, "name", path, limits::MaxNameBytes, n.name, true)) return false;
    if (!validName(n.name)) return r_.fail(path + ".name", "not a valid node name " + shown(n.name));
    const double C = limits::MaxCoordinate, E = limits::MaxExtent;
    if (!r_.number(j, "x", path, -C, C, n.x, false) || !r_.number(j, "y", path, -C, C, n.y, false) ||
        !r_.number(j, "alpha", path, 0, 1, n.alpha, false) || !r_.boolean(j, "visible", path, n.visible))
      return false;
    if (topLevel && !readSpan(j, path, n)) return false;

    bool boxed = n.kind != NodeKind::Group;
    if (boxed && (!r_.number(j, "width", path, 0, E, n.width, true) || !r_.number(j, "height", path, 0, E, n.height, true)))
      return false;

    switch (n.kind) {
      case NodeKind::Text: return readText(j, path, n);
      case NodeKind::Rect:
      case NodeKind::RoundRect: return readShape(j, path, n);
      case NodeKind::Image: return readImage(j, path, n);
      case NodeKind::Group: {
        const json* kids = r_.member(j, "children");
        if (!kids) return r_.fail(path, "missing children");
        return readNodeList(*kids, path + ".children", depth + 1, n.children);
      }
    }
    return r_.fail(path, "unknown node type");
  }

  // Without a frames field the node stands from frame 1 to the last frame of the document.
  bool readSpan(const json& j, const std::string& path, Node& n) {
    n.firstFrame = 1;
    n.lastFrame = doc_.frames;
    const json* span = r_.member(j, "frames");
    if (!span) return true;
    if (!span->is_array() || span->size() != 2) return r_.fail(path + ".frames", "not a pair [first, last]");
    json holder{{"first", (*span)[0]}, {"last", (*span)[1]}};
    std::string at = path + ".frames";
    // The first frame is read before the second call uses it as the lower bound, so the span can't
    // run backwards: in a document of 10 frames, [5, 3] fails because 3 is outside 5..10.
    if (!r_.integer(holder, "first", at, 1, doc_.frames, n.firstFrame, true) ||
        !r_.integer(holder, "last", at, n.firstFrame, doc_.frames, n.lastFrame, true))
      return false;
    return true;
  }

  bool readText(const json& j, const std::string& path, Node& n) {
    std::optional<Colour> colour;
    if (!r_.text(j, "text", path, limits::MaxTextBytes, n.text, true) ||
        !r_.number(j, "size", path, limits::MinFontSize, limits::MaxFontSize, n.size, false) ||
        !r_.colour(j, "colour", path, colour) || !r_.choice(j, "align", path, AlignNames, n.align, false) ||
        !r_.choice(j, "valign", path, VerticalAlignNames, n.middle, false) || !r_.boolean(j, "wrap", path, n.wrap) ||
        !r_.boolean(j, "bold", path, n.bold))
      return false;
    // Checked on the decoded string, so a control character written as a JSON escape is found as
    // well.
    if (!drawableText(n.text)) return r_.fail(path + ".text", "holds control characters");
    n.colour = colour.value_or(0x000000);
    return true;
  }

  bool readShape(const json& j, const std::string& path, Node& n) {
    if (!r_.colour(j, "fill", path, n.fill) || !r_.colour(j, "stroke", path, n.stroke)) return false;
    // A stroke without a width is one unit wide, and no stroke means 0. This has to be set before
    // the read below, which leaves it alone when the field is absent.
    n.strokeWidth = n.stroke ? 1 : 0;
    if (!r_.number(j, "strokeWidth", path, 0, limits::MaxStrokeWidth, n.strokeWidth, false)) return false;
    if (n.kind == NodeKind::RoundRect) {
      if (!r_.number(j, "radius", path, 0, limits::MaxExtent, n.radius, true)) return false;
      // The range check above includes its lower bound, so a radius of exactly 0 has to be refused
      // separately.
      if (n.radius <= 0) return r_.fail(path + ".radius", "must be more than 0");
    }
    return true;
  }

  bool readImage(const json& j, const std::string& path, Node& n) {
    const json* png = r_.member(j, "png");
    if (!png) return r_.fail(path, "missing png");
    if (!png->is_string()) return r_.fail(path + ".png", "not a text");
    const auto& b64 = png->get_ref<const std::string&>();
    // Estimates the decoded size before any decoding, at three bytes for four characters. Padding
    // makes the estimate up to two bytes too high, hence the + 2: an image of exactly 524288 bytes
    // takes 699052 characters, estimated at 524289, and still passes.
    if (b64.size() / 4 * 3 > limits::MaxImageBytes + 2)
      return r_.fail(path + ".png", "image larger than " + std::to_string(limits::MaxImageBytes) + " bytes");
    auto bytes = decodeBase64(b64, limits::MaxImageBytes);
    if (!bytes) return r_.fail(path + ".png", "not valid base64");
    // Held apart from the reader's own text so that the node's path can be put in front of it.
    std::string why;
    if (!checkPngHeader(*bytes, why)) return r_.fail(path + ".png", why);
    n.png = std::make_shared<const Bytes>(std::move(*bytes));
    return true;
  }

  bool readActions(const json& root) {
    const json* actions = r_.member(root, "actions");
    if (!actions) return true;
    if (!actions->is_array()) return r_.fail("document.actions", "not a list");
    if (actions->size() > static_cast<std::size_t>(limits::MaxActions))
      return r_.fail("document.actions", "more than " + std::to_string(limits::MaxActions) + " actions");
    for (std::size_t i = 0; i < actions->size(); ++i) {
      std::string path = "actions[" + std::to_string(i) + "]";
      const json& j = (*actions)[i];
      if (!j.is_object()) return r_.fail(path, "not an object");
      if (!r_.onlyKeys(j, path, {&ActionFields})) return false;
      Action a;
      if (!r_.integer(j, "frame", path, 1, doc_.frames, a.frame, true) ||
          !r_.choice(j, "do", path, ActionNames, a.kind, true))
        return false;
      // The JSON type of "to" picks its meaning: a text is a label, anything else must be a whole
      // frame number. The number 5 and the text "5" are therefore different, and the latter fails
      // as no valid label name begins with a digit.
      const json* to = r_.member(j, "to");
      if (!isGoto(a.kind)) {
        if (to) return r_.fail(path + ".to", "this action goes nowhere");
      } else if (!to) {
        return r_.fail(path, "missing to");
      } else if (to->is_string()) {
        a.toLabel = to->get<std::string>();
        // Label names are never empty, so an empty text is refused here too. Document::targetFrame
        // depends on that, as it takes an empty toLabel to mean that the number counts.
        if (!doc_.labels.count(a.toLabel)) return r_.fail(path + ".to", "no label " + shown(a.toLabel));
      } else if (!r_.integer(j, "to", path, 1, doc_.frames, a.toFrame, true)) {
        return false;
      }
      doc_.actions.push_back(std::move(a));
    }
    return true;
  }

  // A go-to moves at once and runs the target frame's actions inside the
  // move, so it must be the last action of its frame, and no chain of go-tos
  // may come back to a frame it passed.
  bool checkActionFlow() {
    std::map<int, int> gotoOf;  // frame -> the frame its go-to leads to
    for (std::size_t i = 0; i < doc_.actions.size(); ++i) {
      const Action& a = doc_.actions[i];
      std::string path = "actions[" + std::to_string(i) + "]";
      // Follows the order of the list, which is also the run order within a frame. It catches a
      // second go-to on the same frame too, so each frame has at most one entry in gotoOf.
      if (gotoOf.count(a.frame)) return r_.fail(path, "comes after a go-to on frame " + std::to_string(a.frame));
      // The target can't be 0 here, because readActions has already checked the label or the
      // number.
      if (isGoto(a.kind)) gotoOf[a.frame] = doc_.targetFrame(a);
    }
    for (const auto& [start, first] : gotoOf) {
      // Follows the chain from each starting frame until a frame without a go-to. With 1 to 5, 5
      // to 9 and 9 to 5, the walk from 1 passes 5 and 9 and then meets 5 again, so it is refused.
      // A go-to to its own frame fails on the first step.
      std::set<int> passed{start};
      for (int frame = first;;) {
        if (!passed.insert(frame).second)
          return r_.fail("actions", "go-to loop through frame " + std::to_string(start));
        auto next = gotoOf.find(frame);
        if (next == gotoOf.end()) break;
        frame = next->second;
      }
    }
    return true;
  }

  Reader r_;
  Document doc_;
  // Running total for the whole tree, not for one list; it is never lowered.
  int nodeCount_ = 0;
};

}  // namespace

// Turns exceptions into a refusal as well, so callers have just one kind of failure to handle. The
// reason is written only when the result is empty.
std::optional<Document> parseDocument(std::string_view text, std::string& why) {
  try {
    if (text.size() > limits::MaxDocumentBytes) {
      why = "document larger than " + std::to_string(limits::MaxDocumentBytes) + " bytes";
      return std::nullopt;
    }
    // Has to come before the parse: the limit is of use only if no deeply nested tree has been
    // built yet.
    if (!nestingWithin(text, limits::MaxJsonDepth)) {
      why = "document nested deeper than " + std::to_string(limits::MaxJsonDepth) + " levels";
      return std::nullopt;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which must be tested for
    // before the tree is read.
    json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
      why = "not a JSON document (damaged or cut short)";
      return std::nullopt;
    }
    DocumentReader reader;
    auto doc = reader.read(root);
    if (!doc) why = reader.why();
    return doc;
  } catch (const std::exception& e) {
    why = std::string("unreadable document (") + e.what() + ")";
  } catch (...) {
    why = "unreadable document";
  }
  return std::nullopt;
}

// Views the bytes in place without copying them. Empty input makes an empty view, which is then
// refused as not being JSON.
std::optional<Document> parseDocument(const Bytes& bytes, std::string& why) {
  return parseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

}  // namespace lumora::content
