/*
 * Turns a content document into a clip that plays it. The constructor copies the frame count and
 * labels to the timeline, places each node over its span of frames and gives each frame with
 * actions one script. Display objects are made by makeObject() when the timeline calls a node's
 * factory, and run() carries out a frame's steps.
 */
#include "content/content_clip.h"

#include <map>
#include <vector>

#include "platform/display_nodes.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

using content::ActionKind;
using content::Node;
using content::NodeKind;

std::shared_ptr<DisplayObject> makeObject(const Node& n) {
  std::shared_ptr<DisplayObject> obj;
  switch (n.kind) {
    case NodeKind::Text: {
      auto t = makeText(n.text, n.width, n.height, n.size, n.colour, n.align, n.wrap);
      t->bold = n.bold;
      t->middle = n.middle;
      obj = t;
      break;
    }
    case NodeKind::Rect:
    case NodeKind::RoundRect: {
      auto s = std::make_shared<Shape>();
      s->form = n.kind == NodeKind::RoundRect ? Shape::Form::RoundedRect : Shape::Form::Rect;
      s->width = n.width;
      s->height = n.height;
      s->cornerRadius = n.kind == NodeKind::RoundRect ? n.radius : 0;
      s->filled = n.fill.has_value();
      s->fill = n.fill.value_or(0xFFFFFF);
      s->stroke = n.stroke.value_or(0x000000);
      s->strokeWidth = n.stroke ? n.strokeWidth : 0;
      obj = s;
      break;
    }
    case NodeKind::Image: {
      auto b = std::make_shared<Bitmap>();
      b->png = n.png;
      b->width = n.width;
      b->height = n.height;
      obj = b;
      break;
    }
    case NodeKind::Group: {
      auto c = std::make_shared<Container>();
      // Children are built by the same function, so groups can nest to any depth.
      for (const auto& k : n.children) c->addChild(makeObject(k));
      obj = c;
      break;
    }
  }
  obj->name = n.name;
  obj->x = n.x;
  obj->y = n.y;
  obj->alpha = n.alpha;
  obj->visible = n.visible;
  obj->touchEnabled = false;
  return obj;
}

class ContentClip : public Clip {
 public:
  explicit ContentClip(std::shared_ptr<const content::Document> doc) {
    touchEnabled = false;
    timeline().setTotalFrames(doc->frames);
    for (const auto& [label, frame] : doc->labels) timeline().label(frame, label);
    for (std::size_t i = 0; i < doc->nodes.size(); ++i) {
      const Node& n = doc->nodes[i];
      // The factory holds the shared document and an index, so the node it reads lives as long as
      // the factory does.
      timeline().place(n.name, n.firstFrame, n.lastFrame, [doc, i] { return makeObject(doc->nodes[i]); });
    }
    // Actions of one frame are gathered in document order: a StopSound and then a Stop on frame 5
    // become one script of two steps.
    std::map<int, std::vector<Step>> perFrame;
    for (const auto& a : doc->actions) perFrame[a.frame].push_back(Step{a.kind, doc->targetFrame(a)});
    for (const auto& entry : perFrame)
      timeline().script(entry.first, [this, steps = entry.second] { run(steps); });
  }

 private:
  struct Step {
    ActionKind kind;
    int to;
  };

  // A go-to is always the last step of its frame (the parser sees to it).
  void run(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
      switch (s.kind) {
        case ActionKind::Stop: stop(); break;
        case ActionKind::Play: play(); break;
        // Returns at once, as the clip has been sent to another frame.
        case ActionKind::GotoAndStop: gotoAndStop(s.to); return;
        case ActionKind::GotoAndPlay: gotoAndPlay(s.to); return;
        case ActionKind::StopSound:
          // Without a runtime there is no sound to stop, and the remaining steps still run.
          if (Runtime::exists()) Runtime::current().sound().stopAll();
          break;
      }
    }
  }
};

}  // namespace

std::shared_ptr<Clip> buildContentClip(const content::Document& doc) {
  // The clip gets its own copy, so the caller's document may change or go away afterwards.
  return std::make_shared<ContentClip>(std::make_shared<const content::Document>(doc));
}

}  // namespace lumora
