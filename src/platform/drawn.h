#pragma once
// A property of a display object that shows on screen. It reads like a plain
// T; a write that changes it reports the object's drawn area before and after
// the change as damaged on its stage, so that nothing else needs to know what
// a frame must redraw.
#include <ostream>
#include <type_traits>
#include <utility>

namespace lumora {

class DisplayObject;
// Marks what the object draws now (itself and everything inside it) as damaged
// on its stage; nothing when it is not shown.
void damageDrawnArea(const DisplayObject& obj);

template <class T>
class Drawn {
 public:
  Drawn(const DisplayObject* owner, T value) : owner_(owner), value_(std::move(value)) {}
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn& other) {
    if (this == &other) return *this;
    return *this = other.value_;
  }
  Drawn& operator=(const T& value) { return assign(value); }
  Drawn& operator=(T&& value) { return assign(std::move(value)); }

  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  // Members of the value: text->empty(), and through a pointer, png->size().
  decltype(auto) operator->() const {
    if constexpr (requires(const T& v) { v.operator->(); }) return (value_);
    else return &value_;
  }
  bool empty() const
    requires requires(const T& v) { v.empty(); }
  {
    return value_.empty();
  }
  explicit operator bool() const
    requires requires(const T& v) { v.get(); }
  {
    return static_cast<bool>(value_);
  }

  Drawn& operator+=(const T& d) { return *this = value_ + d; }
  Drawn& operator-=(const T& d) { return *this = value_ - d; }
  Drawn& operator*=(const T& d) { return *this = value_ * d; }
  Drawn& operator/=(const T& d) { return *this = value_ / d; }

  friend bool operator==(const Drawn& a, const Drawn& b) { return a.value_ == b.value_; }
  template <class U>
  friend bool operator==(const Drawn& a, const U& b)
    requires std::is_convertible_v<const U&, T>
  {
    return a.value_ == b;
  }
  friend std::ostream& operator<<(std::ostream& os, const Drawn& d)
    requires requires(std::ostream& o, const T& v) { o << v; }
  {
    return os << d.value_;
  }

 private:
  template <class V>
  Drawn& assign(V&& value) {
    if (value_ == value) return *this;
    damageDrawnArea(*owner_);
    value_ = std::forward<V>(value);
    damageDrawnArea(*owner_);
    return *this;
  }
  const DisplayObject* owner_;
  T value_;
};

}  // namespace lumora
