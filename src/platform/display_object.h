#pragma once
// The display tree: objects placed in containers, up to the stage.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drawn.h"
#include "platform/event.h"

namespace lumora {

class Container;
class Scope;
class Stage;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject() = default;
  ~DisplayObject() override;

  std::string name;
  Drawn<double> x{this, 0}, y{this, 0};
  Drawn<double> scaleX{this, 1}, scaleY{this, 1};
  Drawn<double> alpha{this, 1};
  Drawn<bool> visible{this, true};
  bool touchEnabled = true;  // false: neither this object nor anything inside it takes touches
  bool handCursor = false;

  virtual const char* kind() const = 0;
  Container* parent() const { return parent_; }
  Stage* stage() const;  // the stage when this object is shown, else null
  bool onStage() const { return stage() != nullptr; }

  // The root clip of the module this object belongs to (the nearest ancestor that
  // owns a scope), or null outside any loaded module.
  DisplayObject* moduleRoot();
  // The scope of the module this object belongs to; the app scope outside modules.
  Scope& scope();
  void setOwnScope(std::shared_ptr<Scope> s);
  Scope* ownScope() const { return ownScope_.get(); }

  // Bounds of this object's own drawing (not its children), in local coordinates.
  virtual std::optional<Rect> ownBounds() const { return std::nullopt; }
  // Bounds of everything drawn inside this object, in its parent's coordinates.
  std::optional<Rect> boundsInParent() const;
  std::optional<Rect> globalBounds() const;
  // Maps a point in stage coordinates into this object's local coordinates.
  bool globalToLocal(double gx, double gy, double& lx, double& ly) const;

  virtual std::optional<Rect> contentBounds() const { return ownBounds(); }
  // The box this object itself paints, in local coordinates: none for objects
  // that only hold others.
  virtual std::optional<Rect> paintedBounds() const { return std::nullopt; }

 private:
  friend class Container;
  Container* parent_ = nullptr;
  std::shared_ptr<Scope> ownScope_;
};

class Container : public DisplayObject {
 public:
  Container() = default;
  // Children that outlive their container are left without a parent, never with a dangling one.
  ~Container() override;
  const char* kind() const override { return "container"; }

  // Adding an object that has a parent takes it out of that parent first. Every
  // object of a subtree that arrives on the stage gets addedToStage; every object
  // of a subtree that has left it gets removedFromStage. Moving within the stage
  // sends neither.
  void addChild(std::shared_ptr<DisplayObject> child);
  void addChildAt(std::shared_ptr<DisplayObject> child, std::size_t index);
  void removeChild(DisplayObject& child);
  void removeAllChildren();
  bool contains(const DisplayObject& child) const;
  std::size_t indexOf(const DisplayObject& child) const;
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
  std::shared_ptr<DisplayObject> childByName(const std::string& n) const;
  // Depth-first search of the subtree (this object excluded) for the first object of that name.
  std::shared_ptr<DisplayObject> findByName(const std::string& n) const;

  std::optional<Rect> contentBounds() const override;

 private:
  // Takes the child out of the list and its parent link; no notifications.
  std::shared_ptr<DisplayObject> detach(DisplayObject& child);
  std::vector<std::shared_ptr<DisplayObject>> children_;
};

// Visits obj and all its descendants, parents before children.
template <class F>
void forEachInTree(DisplayObject& obj, F&& f) {
  f(obj);
  if (auto* c = dynamic_cast<Container*>(&obj)) {
    auto kids = c->children();
    for (auto& k : kids) forEachInTree(*k, f);
  }
}

template <class T>
std::shared_ptr<T> findAs(const Container& c, const std::string& n) {
  return std::dynamic_pointer_cast<T>(c.findByName(n));
}

}  // namespace lumora
