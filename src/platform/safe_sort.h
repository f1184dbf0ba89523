#pragma once
// A list sort for comparisons that may be inconsistent (even random): a merge
// sort reads each comparison once per step and only ever moves elements, so it
// always ends with a permutation of its input. std::sort is undefined for such
// comparisons and must not be used with them.
#include <cstddef>
#include <functional>
#include <vector>

namespace lumora {

// cmp(a, b) < 0 puts a first, > 0 puts b first, 0 keeps their order.
template <class T, class Cmp>
void safeSort(std::vector<T>& items, Cmp cmp) {
  const std::size_t n = items.size();
  std::vector<T> buffer(items);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = (cmp(items[j], items[i]) < 0) ? items[j++] : items[i++];
      while (i < mid) buffer[k++] = items[i++];
      while (j < hi) buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
}

}  // namespace lumora
