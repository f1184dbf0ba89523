// libFuzzer entry: every input goes to the content parser (and, when it is
// accepted, the clip is built and run for a few frames) and to the digest
// manifest parser. A refusal must give a reason; a manifest that is accepted
// must read back the same after encoding.
//   content_parser_fuzz -max_len=65536 -dict=fuzz/content.dict CORPUS_DIR fuzz/corpus/content_parser_fuzz
#include <cstdint>
#include <filesystem>
#include <string>

#include "content/content_module.h"
#include "content/digest_manifest.h"
#include "platform/runtime.h"

namespace {

lumora::Runtime& runtime() {
  static lumora::Runtime rt([] {
    lumora::RuntimeConfig c;
    c.dataDir = std::filesystem::temp_directory_path() / "lumora-content-fuzz";
    return c;
  }());
  return rt;
}

void fuzzContent(const std::uint8_t* data, std::size_t size) {
  auto& rt = runtime();
  std::string why;
  auto clip = lumora::makeContentModule(lumora::Bytes(data, data + size), why);
  if (!clip) {
    if (why.empty()) __builtin_trap();
    return;
  }
  rt.stage()->addChild(clip);
  clip->start();
  rt.runFrames(4);
  rt.stage()->removeChild(*clip);
}

void fuzzManifest(const std::uint8_t* data, std::size_t size) {
  std::string why;
  auto manifest = lumora::DigestManifest::parse(std::string(reinterpret_cast<const char*>(data), size), why);
  if (!manifest) {
    if (why.empty()) __builtin_trap();
    return;
  }
  std::string encoded = manifest->encode();
  auto again = lumora::DigestManifest::parse(encoded, why);
  if (!again || again->encode() != encoded) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzContent(data, size);
  fuzzManifest(data, size);
  return 0;
}
