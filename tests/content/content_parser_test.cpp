// The content parser: what it reads from a valid document, and the reason it
// gives for each kind of bad one.
#include <functional>

#include <gtest/gtest.h>

#include "content/content_encoder.h"
#include "content/content_limits.h"
#include "content/content_parser.h"
#include "content/image_data.h"
#include "content_samples.h"

namespace lumora {
namespace {

using content::parseDocument;
using nlohmann::json;
using testing::sampleBytes;
using testing::sampleDocument;
using testing::toBytes;

// Checks the parsed sample node by node, both the fields it sets and the values the parser fills
// in for fields it leaves out. The numbers here repeat those in sampleDocument(), so the two must
// change together.
TEST(ContentParser, ReadsEveryFieldOfAValidDocument) {
  std::string why;
  auto doc = parseDocument(sampleBytes(), why);
  ASSERT_TRUE(doc) << why;
  EXPECT_EQ(doc->frames, 10);
  EXPECT_EQ(doc->labels.at("later"), 8);
  // These are the five nodes at the top level; the two children of the group are held inside it
  // and not counted. The assertion stops the test here, because the lines below index up to
  // nodes[4].
  ASSERT_EQ(doc->nodes.size(), 5u);

  const auto& backdrop = doc->nodes[0];
  EXPECT_EQ(backdrop.kind, content::NodeKind::Rect);
  EXPECT_EQ(backdrop.fill, Colour{0xF4F1EA});
  // The sample gives this node no stroke, which must read as an absent value and not as some
  // default colour.
  EXPECT_FALSE(backdrop.stroke);
  EXPECT_EQ(backdrop.firstFrame, 1);
  EXPECT_EQ(backdrop.lastFrame, 10);  // no span: the whole timeline

  const auto& title = doc->nodes[1];
  EXPECT_EQ(title.text, "What is 7 × 8?");
  // The sample writes this colour with capital hex digits and the backdrop's fill with small ones,
  // so both spellings are covered.
  EXPECT_EQ(title.colour, Colour{0x1B1B1F});
  EXPECT_TRUE(title.wrap && title.bold && title.middle);
  EXPECT_EQ(title.size, 30);

  const auto& panel = doc->nodes[2];
  EXPECT_EQ(panel.kind, content::NodeKind::RoundRect);
  EXPECT_EQ(panel.radius, 12);
  EXPECT_EQ(panel.stroke, Colour{0x5A5F6B});
  // The node's "frames" pair {3, 5} names the first and last frame, both counted from 1.
  EXPECT_EQ(panel.firstFrame, 3);
  EXPECT_EQ(panel.lastFrame, 5);

  const auto& picture = doc->nodes[3];
  ASSERT_TRUE(picture.png);
  // The size of the decoded image, not of its base64 text, which is a third longer.
  EXPECT_EQ(picture.png->size(), 74u);
  EXPECT_DOUBLE_EQ(picture.alpha, 0.5);

  const auto& group = doc->nodes[4];
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_FALSE(group.children[1].visible);

  ASSERT_EQ(doc->actions.size(), 3u);
  EXPECT_EQ(doc->actions[1].kind, content::ActionKind::GotoAndPlay);
  // The action goes to the label "later" and not to a number, so the target has to be looked up in
  // the document's labels, where "later" is frame 8.
  EXPECT_EQ(doc->targetFrame(doc->actions[1]), 8);
}

// Compares the encoder's output with its output after another round of parsing, not with the
// sample's own text. The encoder is thus free to lay out the JSON differently from the sample, but
// a field lost or altered while its output is read back would show as a difference.
TEST(ContentParser, EncodedDocumentReadsBackToTheSameBytes) {
  std::string why;
  auto doc = parseDocument(sampleBytes(), why);
  ASSERT_TRUE(doc) << why;
  Bytes once = content::encodeDocument(*doc);
  auto again = parseDocument(once, why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(content::encodeDocument(*again), once);
}

// A bad document, made by changing the sample, and a word of the reason.
struct BadDocument {
  // Names the case in failure messages; nothing is compared with it.
  const char* what;
  // Called once the test runs, so a case with an edit or a very long text builds its document then
  // and not while the table is initialised.
  std::function<std::string()> make;
  // A part of the parser's message, searched for anywhere in it, so the message may say more, such
  // as where the fault lies.
  const char* reason;
};

// Returns a maker that applies the edit to a new sample at each call, so no case sees the changes
// of another. An edit should leave exactly one fault, or the parser may report a different one
// first.
std::function<std::string()> changed(std::function<void(json&)> edit) {
  return [edit] {
    json j = sampleDocument();
    edit(j);
    return j.dump();
  };
}

std::function<std::string()> text(std::string s) {
  return [s] { return s; };
}

// Edits the sample image as raw bytes and encodes it again, so the base64 stays valid and the
// fault lies in the PNG itself. The checksums in the file are not recomputed after the edit: a
// case expects the reason for the damaged field, not one about a checksum. By the PNG layout, the
// signature takes bytes 0 to 7, the IHDR name starts at byte 12, the width fills bytes 16 to 19
// and the bit depth is byte 24.
std::string pngBase64(std::function<void(Bytes&)> edit) {
  auto png = *content::decodeBase64(testing::SamplePngBase64, 1000);
  edit(png);
  return content::encodeBase64(png);
}

// Gives lists within lists: nested(2) is "[[]]". The text is valid JSON but no object, so a reason
// about depth shows that the depth is judged before the kind of the outermost value.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The depth counts the text node at the bottom as a level: groupNest(1) is the bare leaf, and
// groupNest(3) is two groups around it. The groups share the name "g", which is accepted because a
// parent and its child are not siblings.
json groupNest(int depth) {
  json node{{"type", "text"}, {"name", "leaf"}, {"width", 1}, {"height", 1}, {"text", "x"}};
  for (int i = 1; i < depth; ++i) node = json{{"type", "group"}, {"name", "g"}, {"children", json::array({node})}};
  return node;
}

// One fault to a row, starting from the valid sample wherever possible. Several reasons also pin
// the order of the parser's checks. The "huge" text is all spaces and would not parse as JSON, yet
// it must be refused for its size. In "action after a go-to", the added stop stands on frame 6,
// where the sample already has a gotoAndPlay, so it could not be reached. A new row needs a reason
// specific enough that another fault would not match it.
const BadDocument BadDocuments[] = {
    // The file as a whole.
    {"empty", text(""), "not a JSON document"},
    {"cut short", [] { auto s = sampleDocument().dump(); return s.substr(0, s.size() / 2); }, "not a JSON document"},
    {"not JSON", text("Q1: what is 7 x 8?"), "not a JSON document"},
    {"invalid UTF-8", text("{\"format\":\"lumora-content\",\"x\":\"\xC3\x28\"}"), "not a JSON document"},
    {"a list", text("[1,2,3]"), "not a JSON object"},
    {"huge", [] { return std::string(content::limits::MaxDocumentBytes + 1, ' '); }, "larger than"},
    {"nested deep", [] { return nested(100); }, "nested deeper"},
    {"other format", changed([](json& j) { j["format"] = "swf"; }), "not a content document"},
    {"no format", changed([](json& j) { j.erase("format"); }), "missing format"},
    {"newer version", changed([](json& j) { j["version"] = 2; }), "unsupported version"},
    {"version as text", changed([](json& j) { j["version"] = "1"; }), "unsupported version"},
    {"no version", changed([](json& j) { j.erase("version"); }), "missing version"},
    {"unknown field", changed([](json& j) { j["script"] = "exit()"; }), "unknown field"},
    // The timeline.
    {"no frames", changed([](json& j) { j.erase("frames"); }), "missing frames"},
    {"zero frames", changed([](json& j) { j["frames"] = 0; }), "frames: out of range"},
    {"too many frames", changed([](json& j) { j["frames"] = content::limits::MaxFrames + 1; }), "out of range"},
    {"huge frame count", text(R"({"format":"lumora-content","version":1,"frames":18446744073709551615,"nodes":[]})"),
     "out of range"},
    {"fractional frames", changed([](json& j) { j["frames"] = 2.5; }), "not a whole number"},
    {"frames as text", changed([](json& j) { j["frames"] = "10"; }), "not a whole number"},
    {"number overflow", text(R"({"format":"lumora-content","version":1,"frames":1e400,"nodes":[]})"),
     "not a JSON document"},
    {"label past the end", changed([](json& j) { j["labels"]["late"] = 11; }), "out of range"},
    {"label name with a dash", changed([](json& j) { j["labels"]["the-end"] = 2; }), "not a valid label name"},
    {"label name empty", changed([](json& j) { j["labels"][""] = 2; }), "not a valid label name"},
    {"labels as a list", changed([](json& j) { j["labels"] = json::array({1}); }), "not an object"},
    {"too many labels",
     changed([](json& j) { for (int i = 0; i <= content::limits::MaxLabels; ++i) j["labels"]["l" + std::to_string(i)] = 1; }),
     "labels"},
    // Nodes.
    {"no nodes", changed([](json& j) { j.erase("nodes"); }), "missing nodes"},
    {"nodes as an object", changed([](json& j) { j["nodes"] = json::object(); }), "not a list"},
    {"node as a number", changed([](json& j) { j["nodes"][0] = 7; }), "not an object"},
    {"too many nodes",
     changed([](json& j) {
       // The sample's own nodes come on top of these, so the total is past the limit without
       // adding one. The numbered names keep the nodes distinct; equal names would be refused as
       // duplicates.
       for (int i = 0; i < content::limits::MaxNodes; ++i)
         j["nodes"].push_back({{"type", "rect"}, {"name", "r" + std::to_string(i)}, {"width", 1}, {"height", 1}});
     }),
     "more than"},
    {"unknown node type", changed([](json& j) { j["nodes"][0]["type"] = "script"; }), "unknown node type"},
    {"no name", changed([](json& j) { j["nodes"][0].erase("name"); }), "missing name"},
    {"bad name", changed([](json& j) { j["nodes"][0]["name"] = "two words"; }), "not a valid node name"},
    {"same name twice", changed([](json& j) { j["nodes"][1]["name"] = "backdrop"; }), "a second node named"},
    {"field of another type", changed([](json& j) { j["nodes"][0]["text"] = "hi"; }), "unknown field"},
    {"no width", changed([](json& j) { j["nodes"][0].erase("width"); }), "missing width"},
    {"negative width", changed([](json& j) { j["nodes"][0]["width"] = -1; }), "width: out of range"},
    {"far away", changed([](json& j) { j["nodes"][0]["x"] = 1e9; }), "x: out of range"},
    {"x as text", changed([](json& j) { j["nodes"][0]["x"] = "0"; }), "not a number"},
    {"alpha over 1", changed([](json& j) { j["nodes"][0]["alpha"] = 2; }), "alpha: out of range"},
    {"visible as a number", changed([](json& j) { j["nodes"][0]["visible"] = 1; }), "not true or false"},
    {"short colour", changed([](json& j) { j["nodes"][0]["fill"] = "#12345"; }), "not a colour"},
    {"colour as a number", changed([](json& j) { j["nodes"][0]["fill"] = 0xFFFFFF; }), "not a text"},
    {"stroke too wide", changed([](json& j) { j["nodes"][2]["strokeWidth"] = 1000; }), "out of range"},
    {"flat round rectangle", changed([](json& j) { j["nodes"][2]["radius"] = 0; }), "must be more than 0"},
    {"text too long",
     changed([](json& j) { j["nodes"][1]["text"] = std::string(content::limits::MaxTextBytes + 1, 'a'); }),
     "longer than"},
    {"text with a control character", changed([](json& j) { j["nodes"][1]["text"] = "a\x01" "b"; }),
     "control characters"},
    {"text as a list", changed([](json& j) { j["nodes"][1]["text"] = json::array({"a"}); }), "not a text"},
    {"tiny type", changed([](json& j) { j["nodes"][1]["size"] = 1; }), "size: out of range"},
    {"unknown alignment", changed([](json& j) { j["nodes"][1]["align"] = "justify"; }), "unknown value"},
    {"wrap as text", changed([](json& j) { j["nodes"][1]["wrap"] = "yes"; }), "not true or false"},
    {"span backwards", changed([](json& j) { j["nodes"][2]["frames"] = {5, 3}; }), "out of range"},
    {"span from frame 0", changed([](json& j) { j["nodes"][2]["frames"] = {0, 3}; }), "out of range"},
    {"span past the end", changed([](json& j) { j["nodes"][2]["frames"] = {3, 11}; }), "out of range"},
    {"span of one", changed([](json& j) { j["nodes"][2]["frames"] = {3}; }), "not a pair"},
    {"span inside a group",
     changed([](json& j) { j["nodes"][4]["children"][0]["frames"] = {1, 2}; }), "unknown field"},
    {"group without children", changed([](json& j) { j["nodes"][4].erase("children"); }), "missing children"},
    {"groups too deep",
     changed([](json& j) { j["nodes"].push_back(groupNest(content::limits::MaxGroupDepth + 1)); }),
     "nested deeper"},
    // Images.
    {"no png", changed([](json& j) { j["nodes"][3].erase("png"); }), "missing png"},
    {"png not base64", changed([](json& j) { j["nodes"][3]["png"] = "iVBOR w0KG"; }), "not valid base64"},
    {"png with bad padding", changed([](json& j) { j["nodes"][3]["png"] = "iV=BORw0"; }), "not valid base64"},
    {"base64 of no PNG", changed([](json& j) { j["nodes"][3]["png"] = "aGVsbG8gd29ybGQh"; }), "too short"},
    {"PNG signature damaged",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b[1] = 'Q'; }); }), "not a PNG file"},
    {"PNG without IHDR",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b[12] = 'X'; }); }), "IHDR"},
    {"PNG of width 0",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b[16] = b[17] = b[18] = b[19] = 0; }); }),
     "PNG size"},
    {"PNG too wide",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b[16] = 0x7F; }); }), "PNG size"},
    {"PNG bad bit depth",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b[24] = 3; }); }), "pixel format"},
    {"PNG cut short",
     changed([](json& j) { j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b.resize(b.size() - 4); }); }),
     "cut short"},
    {"image too large",
     changed([](json& j) {
       // The last 12 bytes of a PNG are its IEND chunk. Putting the filler in front of them keeps
       // the start and the end of the file in place, so that the size is what gets refused and not
       // a cut-off file.
       j["nodes"][3]["png"] = pngBase64([](Bytes& b) { b.insert(b.end() - 12, content::limits::MaxImageBytes, 0); });
     }),
     "image larger than"},
    // Actions.
    {"actions as an object", changed([](json& j) { j["actions"] = json::object(); }), "not a list"},
    {"unknown action", changed([](json& j) { j["actions"][0]["do"] = "loadURL"; }), "unknown value"},
    {"action without frame", changed([](json& j) { j["actions"][0].erase("frame"); }), "missing frame"},
    {"action past the end", changed([](json& j) { j["actions"][0]["frame"] = 11; }), "frame: out of range"},
    {"action with an extra field", changed([](json& j) { j["actions"][0]["url"] = "http://x"; }), "unknown field"},
    {"go-to an unknown label", changed([](json& j) { j["actions"][1]["to"] = "nowhere"; }), "no label"},
    {"go-to frame 0", changed([](json& j) { j["actions"][1]["to"] = 0; }), "to: out of range"},
    {"go-to past the end", changed([](json& j) { j["actions"][1]["to"] = 11; }), "to: out of range"},
    {"go-to nowhere", changed([](json& j) { j["actions"][1].erase("to"); }), "missing to"},
    {"stop with a target", changed([](json& j) { j["actions"][2]["to"] = 3; }), "goes nowhere"},
    {"action after a go-to",
     changed([](json& j) { j["actions"].push_back({{"frame", 6}, {"do", "stop"}}); }), "comes after a go-to"},
    {"go-to its own frame",
     changed([](json& j) { j["actions"].push_back({{"frame", 3}, {"do", "gotoAndStop"}, {"to", 3}}); }),
     "go-to loop"},
    {"go-to loop",
     changed([](json& j) {
       // Frame 3 leads to frame 4 and the next action leads back, a loop no single action shows.
       // The row above covers an action that targets its own frame.
       j["actions"].push_back({{"frame", 3}, {"do", "gotoAndPlay"}, {"to", 4}});
       j["actions"].push_back({{"frame", 4}, {"do", "gotoAndStop"}, {"to", 3}});
     }),
     "go-to loop"},
    {"too many actions",
     changed([](json& j) {
       // These add to the sample's three actions, so the total is three over the limit. Frame 1
       // has no go-to, so none of them is refused for coming after one.
       for (int i = 0; i < content::limits::MaxActions; ++i) j["actions"].push_back({{"frame", 1}, {"do", "play"}});
     }),
     "more than"},
};

// Runs the whole table with EXPECT and not ASSERT, so a failing row is reported by its name and
// the rows after it still run.
TEST(ContentParser, RefusesEachBadDocumentWithItsReason) {
  for (const auto& c : BadDocuments) {
    // New for each row, so a reason left over from an earlier row cannot satisfy the search below.
    std::string why;
    auto doc = parseDocument(toBytes(c.make()), why);
    EXPECT_FALSE(doc) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": the reason was \"" << why << "\"";
  }
}

// The other side of the "one over" rows in the table: the same limits, met exactly, must be
// accepted. Together they catch a comparison that is off by one in either direction.
TEST(ContentParser, AcceptsDocumentsAtItsLimits) {
  std::string why;
  json j = sampleDocument();
  // Raising the frame count leaves the sample's labels, spans and actions inside the timeline, so
  // nothing else has to change.
  j["frames"] = content::limits::MaxFrames;
  j["nodes"][1]["text"] = std::string(content::limits::MaxTextBytes, 'a');
  // Counting the leaf as a level, this is the deepest nesting allowed; the table adds one more
  // group and expects a refusal.
  j["nodes"].push_back(groupNest(content::limits::MaxGroupDepth));
  EXPECT_TRUE(parseDocument(toBytes(j.dump()), why)) << why;
}

TEST(ContentParser, GotoChainsWithoutALoopAreAccepted) {
  json j = sampleDocument();
  // The second go-to names a label and the others give numbers, so the loop is found only if
  // "later" is resolved to frame 8 first.
  j["actions"] = json::array({{{"frame", 1}, {"do", "gotoAndPlay"}, {"to", 3}},
                              {{"frame", 3}, {"do", "gotoAndStop"}, {"to", "later"}},
                              {{"frame", 8}, {"do", "gotoAndPlay"}, {"to", 1}}});
  std::string why;
  EXPECT_FALSE(parseDocument(toBytes(j.dump()), why)) << "1 -> 3 -> 8 -> 1 is a loop";
  // Removes the action on frame 8. The chain 1 -> 3 -> 8 then ends on a frame without a go-to, so
  // going through several jumps is not itself a fault.
  j["actions"].erase(2);
  EXPECT_TRUE(parseDocument(toBytes(j.dump()), why)) << why;
}

TEST(Base64, DecodesOnlyStrictBase64) {
  // Four characters carry three bytes, less one for each "=" at the end: "aGk=" gives two bytes
  // and "aGkh" gives three.
  EXPECT_EQ(content::decodeBase64("aGk=", 10), toBytes("hi"));
  EXPECT_EQ(content::decodeBase64("aGkh", 10), toBytes("hi!"));
  EXPECT_EQ(content::decodeBase64("", 10), Bytes{});
  // In turn: a length that is no multiple of four, padding before the end, too much padding, a
  // line break, a leading space, and a character from the URL variant of the alphabet. A lenient
  // decoder would let some of these through.
  for (const char* bad : {"aGk", "aG=k", "a===", "aGk=\n", " aGk=", "aGk-"}) EXPECT_FALSE(content::decodeBase64(bad, 10)) << bad;
  // The text decodes to three bytes, one over the cap of 2.
  EXPECT_FALSE(content::decodeBase64("aGkh", 2)) << "over the size cap";
  EXPECT_EQ(content::encodeBase64(toBytes("hi")), "aGk=");
}

}  // namespace
}  // namespace lumora
