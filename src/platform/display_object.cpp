/*
 * Keeps the tree of display objects, converts coordinates along it and tells the stage what to
 * redraw. Containers own their children through shared pointers while a child holds a plain
 * pointer back, so addChildAt and detach change both sides together. Stage coordinates come from
 * walking those parent links up to the object without a parent, whose own position and scale are
 * left out. A change to the tree follows one order: damage the old area while the parent link
 * still stands, relink, damage the new area, then send stage events, because listeners may change
 * the tree again.
 */
#include "platform/display_object.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/scope.h"
#include "platform/stage.h"

namespace lumora {

DisplayObject::~DisplayObject() {
  if (ownScope_) ownScope_->cancel();
}

Stage* DisplayObject::stage() const {
  const DisplayObject* o = this;
  while (o->parent_) o = o->parent_;
  // Only the topmost object is tested: a tree without a stage at its top gives null, and a stage
  // gives itself.
  return dynamic_cast<Stage*>(const_cast<DisplayObject*>(o));
}

DisplayObject* DisplayObject::moduleRoot() {
  // The search starts at this object, so one that owns a scope is its own module root, and the
  // nearest owner wins when modules are nested.
  for (DisplayObject* o = this; o; o = o->parent_)
    if (o->ownScope_) return o;
  return nullptr;
}

Scope& DisplayObject::scope() {
  if (auto* r = moduleRoot()) return *r->ownScope_;
  return Runtime::current().appScope();
}

void DisplayObject::setOwnScope(std::shared_ptr<Scope> s) { ownScope_ = std::move(s); }

std::optional<Rect> DisplayObject::boundsInParent() const {
  auto b = contentBounds();
  if (!b) return std::nullopt;
  double x0 = x + b->x * scaleX, x1 = x + (b->x + b->w) * scaleX;
  double y0 = y + b->y * scaleY, y1 = y + (b->y + b->h) * scaleY;
  // A negative scale swaps the edges: x 100, scaleX -1 and content from 0 to 50 give edges 100 and
  // 50, hence a box at 50 that is 50 wide.
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

std::optional<Rect> DisplayObject::globalBounds() const {
  auto b = contentBounds();
  if (!b) return std::nullopt;
  double x0 = b->x, y0 = b->y, x1 = b->x + b->w, y1 = b->y + b->h;
  for (const DisplayObject* o = this; o && o->parent_; o = o->parent_) {
    x0 = o->x + x0 * o->scaleX; x1 = o->x + x1 * o->scaleX;
    y0 = o->y + y0 * o->scaleY; y1 = o->y + y1 * o->scaleY;
  }
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

bool DisplayObject::globalToLocal(double gx, double gy, double& lx, double& ly) const {
  std::vector<const DisplayObject*> chain;
  for (const DisplayObject* o = this; o && o->parent_; o = o->parent_) chain.push_back(o);
  lx = gx; ly = gy;
  // Undoes the outermost transform first. With a parent at x 10, scale 2 and this object at x 5,
  // scale 1, stage x 30 becomes (30 - 10) / 2 = 10, then 5. A scale of 0 cannot be undone; on
  // false, lx and ly may hold a half-converted point.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->scaleX == 0 || (*it)->scaleY == 0) return false;
    lx = (lx - (*it)->x) / (*it)->scaleX;
    ly = (ly - (*it)->y) / (*it)->scaleY;
  }
  return true;
}

namespace {

// Position and scale from one object's local coordinates to the stage's.
struct ToStage {
  double x = 0, y = 0, sx = 1, sy = 1;
  ToStage inner(const DisplayObject& o) const { return {x + sx * o.x, y + sy * o.y, sx * o.scaleX, sy * o.scaleY}; }
};

// The union of what a subtree paints, in stage coordinates.
struct PaintedArea {
  bool any = false, unusable = false;  // unusable: some box is no number; the whole stage is redrawn
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(double ax0, double ay0, double ax1, double ay1) {
    // The flag stays set once raised, since min and max with a NaN would give a box that cannot be
    // relied on.
    if (!std::isfinite(ax0) || !std::isfinite(ay0) || !std::isfinite(ax1) || !std::isfinite(ay1)) unusable = true;
    if (ax1 < ax0) std::swap(ax0, ax1);
    if (ay1 < ay0) std::swap(ay0, ay1);
    if (!any) { x0 = ax0; y0 = ay0; x1 = ax1; y1 = ay1; any = true; return; }
    x0 = std::min(x0, ax0); y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1); y1 = std::max(y1, ay1);
  }
};

void addPainted(const DisplayObject& o, const ToStage& parent, PaintedArea& area) {
  // Hiding an object hides its whole subtree, so nothing below it is visited.
  if (!o.visible) return;
  ToStage at = parent.inner(o);
  if (auto b = o.paintedBounds())
    area.add(at.x + at.sx * b->x, at.y + at.sy * b->y, at.x + at.sx * (b->x + b->w), at.y + at.sy * (b->y + b->h));
  if (auto* c = dynamic_cast<const Container*>(&o))
    for (const auto& k : c->children()) addPainted(*k, at, area);
}

}  // namespace

void damageDrawnArea(const DisplayObject& obj) {
  // Shown only when it and every object above it are visible, up to a stage;
  // the stage itself is the fixed frame of reference, as the renderer has it.
  const DisplayObject* top = &obj;
  // When visible turns false, the call before the write still finds the object shown and damages
  // its area; the call after it returns here.
  for (; top->parent(); top = top->parent())
    if (!top->visible) return;
  auto* stage = dynamic_cast<Stage*>(const_cast<DisplayObject*>(top));
  if (!stage || top == &obj) return;
  ToStage parent;  // the parent's coordinates to the stage's, composed from the inside out
  for (const DisplayObject* a = obj.parent(); a != top; a = a->parent())
    parent = ToStage{a->x + a->scaleX * parent.x, a->y + a->scaleY * parent.y, a->scaleX * parent.sx,
                     a->scaleY * parent.sy};
  PaintedArea area;
  addPainted(obj, parent, area);
  if (area.unusable) stage->damageAll();
  else if (area.any) stage->damage(Rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0});
}

namespace {

// Sends type to every object of the subtree that is still in the wanted place
// when its turn comes: a listener may move or destroy objects met later.
void notifySubtree(DisplayObject& root, const char* type, bool wantOnStage) {
  // The list is taken before any listener runs, and weak pointers let objects that die meanwhile
  // be skipped. The lock then keeps each object alive while its own listeners run.
  std::vector<std::weak_ptr<DisplayObject>> objects;
  forEachInTree(root, [&](DisplayObject& o) { objects.push_back(o.weak_from_this()); });
  for (auto& weak : objects) {
    auto o = weak.lock();
    if (!o || o->onStage() != wantOnStage) continue;
    Event e(type);
    e.target = o.get();
    e.currentTarget = o.get();
    o->invokeListeners(e);
  }
}

}  // namespace

Container::~Container() {
  for (auto& c : children_) c->parent_ = nullptr;
}

void Container::addChild(std::shared_ptr<DisplayObject> child) {
  addChildAt(std::move(child), children_.size());
}

void Container::addChildAt(std::shared_ptr<DisplayObject> child, std::size_t index) {
  if (!child || child.get() == this) return;
  for (DisplayObject* o = this; o; o = o->parent_)
    if (o == child.get()) return;  // would make a cycle
  // Must be read before the child is detached, as the answer depends on its parent links.
  bool wasOnStage = child->onStage();
  if (child->parent_) {
    damageDrawnArea(*child);
    child->parent_->detach(*child);
  }
  // Clamped only after the detach, which may have shortened this same list: moving the first of
  // three children to index 3 leaves two, so it goes in at 2.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
  damageDrawnArea(*child);
  bool isOnStage = child->onStage();
  if (!wasOnStage && isOnStage) notifySubtree(*child, events::AddedToStage, true);
  if (wasOnStage && !isOnStage) notifySubtree(*child, events::RemovedFromStage, false);
}

std::shared_ptr<DisplayObject> Container::detach(DisplayObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  // This copy keeps the child alive past the erase, which may drop the last other owner.
  auto keep = *it;
  children_.erase(it);
  keep->parent_ = nullptr;
  return keep;
}

void Container::removeChild(DisplayObject& child) {
  if (child.parent() != this) return;
  bool wasOnStage = child.onStage();
  damageDrawnArea(child);
  auto keep = detach(child);  // the object may be destroyed once it leaves the list
  if (!keep) return;
  if (wasOnStage) notifySubtree(*keep, events::RemovedFromStage, false);
}

// The list is read afresh on each pass because a removedFromStage listener may change it.
void Container::removeAllChildren() {
  while (!children_.empty()) removeChild(*children_.back());
}

// An object counts as containing itself.
bool Container::contains(const DisplayObject& child) const {
  for (const DisplayObject* o = &child; o; o = o->parent())
    if (o == this) return true;
  return false;
}

std::size_t Container::indexOf(const DisplayObject& child) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &child) return i;
  // The child count stands for "not found", so check the result before indexing with it.
  return children_.size();
}

std::shared_ptr<DisplayObject> Container::childByName(const std::string& n) const {
  for (const auto& c : children_)
    if (c->name == n) return c;
  return nullptr;
}

// Direct children are tried before any descent, so one of them wins over a deeper match inside an
// earlier sibling.
std::shared_ptr<DisplayObject> Container::findByName(const std::string& n) const {
  for (const auto& c : children_) {
    if (c->name == n) return c;
  }
  for (const auto& c : children_) {
    if (auto* cc = dynamic_cast<Container*>(c.get()))
      if (auto f = cc->findByName(n)) return f;
  }
  return nullptr;
}

// Hidden children count as well. Boxes from 0 to 10 and from 20 to 30 join into one from 0 to 30,
// gap included.
std::optional<Rect> Container::contentBounds() const {
  std::optional<Rect> r = ownBounds();
  for (const auto& c : children_) {
    auto b = c->boundsInParent();
    if (!b) continue;
    if (!r) { r = b; continue; }
    double x0 = std::min(r->x, b->x), y0 = std::min(r->y, b->y);
    double x1 = std::max(r->x + r->w, b->x + b->w), y1 = std::max(r->y + r->h, b->y + b->h);
    r = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  return r;
}

}  // namespace lumora
