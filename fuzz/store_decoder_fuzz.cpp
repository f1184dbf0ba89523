// libFuzzer entry for the store file: every input is decoded as a store file.
// A file that decodes must encode to text that decodes to the same keys and
// values, and reading any value as a number never throws.
//   store_decoder_fuzz -dict=fuzz/store.dict CORPUS_DIR fuzz/corpus/store_decoder_fuzz
#include <cstdint>
#include <string>

#include "platform/shared_store.h"

namespace {

// A store on a file that is never written: only its reads are used.
lumora::SharedStore& scratchStore() {
  static lumora::SharedStore store("fuzz", "/nonexistent/lumora-fuzz/store.json", [](const std::string&) {});
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = lumora::decodeStore(std::string(reinterpret_cast<const char*>(data), size));
  if (!decoded) return 0;
  std::string encoded = lumora::encodeStore(*decoded);
  auto again = lumora::decodeStore(encoded);
  if (!again || *again != *decoded) __builtin_trap();

  auto& store = scratchStore();
  for (const auto& [key, value] : *decoded) {
    store.set(key, value);
    volatile std::int64_t n = store.getInt(key, -1);
    (void)n;
    store.remove(key);
  }
  return 0;
}
