/*
 * Runs the packer in stages: findBanks selects the bank files, readBank parses and checks each,
 * packPool builds the modules in memory, and only then are files written. Each stage must succeed
 * for all selected pools before the next begins, which is what keeps a refused bank from leaving
 * half a tree behind. The PoolBank list carries the work through the first stages, and the
 * manifest collects digests during the writing.
 */
#include "lumora-pack/pack_run.h"

#include <algorithm>
#include <ostream>

#include "common/subject_term.h"
#include "content/digest_manifest.h"
#include "lumora-pack/bank_check.h"
#include "lumora-pack/bank_parser.h"
#include "lumora-pack/module_writer.h"

namespace lumora::pack {
namespace {

namespace fs = std::filesystem;

// findBanks sets term and path and leaves bank empty; readBank fills it. term is borrowed from the
// subject table, not owned.
struct PoolBank {
  const SubjectTerm* term;
  fs::path path;
  Bank bank;
};

// The pools to pack, each with its bank file; empty with reasons in err when
// the folder or the selection does not fit.
std::optional<std::vector<PoolBank>> findBanks(const PackOptions& o, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(o.bankDir, ec)) {
    err << "lumora-pack: no bank folder " << o.bankDir.string() << "\n";
    return std::nullopt;
  }
  std::vector<PoolBank> found;
  bool ok = true;
  for (const auto& entry : fs::directory_iterator(o.bankDir, ec)) {
    if (entry.path().extension() != ".bank") continue;
    std::string stem = entry.path().stem().string();
    const SubjectTerm* term = findSubjectTerm(stem);
    // Finding a term is not enough: the file name must equal the server folder exactly, since
    // --pool and the output paths use that spelling.
    if (!term || stem != term->serverFolder) {
      // With pools selected, a stray .bank file does not matter and is skipped. Without a
      // selection it fails the run, but the scan goes on so that every such file is named.
      if (o.pools.empty()) {
        err << entry.path().filename().string() << ": not named after a pool of the app (Math_01, ...)\n";
        ok = false;
      }
      continue;
    }
    found.push_back({term, entry.path(), {}});
  }
  if (ec) {
    err << "lumora-pack: cannot list " << o.bankDir.string() << ": " << ec.message() << "\n";
    return std::nullopt;
  }
  // A directory is listed in no particular order; sorting keeps messages and output the same from
  // run to run.
  std::sort(found.begin(), found.end(), [](const PoolBank& a, const PoolBank& b) { return a.path < b.path; });
  if (o.pools.empty()) {
    if (found.empty()) err << "lumora-pack: no .bank files in " << o.bankDir.string() << "\n";
    if (!ok || found.empty()) return std::nullopt;
    return found;
  }
  std::vector<PoolBank> chosen;
  // Chosen pools keep the order in which they were asked for, and every missing name is reported
  // before giving up.
  for (const auto& name : o.pools) {
    auto it = std::find_if(found.begin(), found.end(), [&](const PoolBank& p) { return name == p.term->serverFolder; });
    if (it == found.end()) {
      err << "lumora-pack: no bank " << name << ".bank in " << o.bankDir.string() << "\n";
      ok = false;
    } else if (std::none_of(chosen.begin(), chosen.end(), [&](const PoolBank& p) { return p.term == it->term; })) {
      chosen.push_back(*it);
    }
  }
  if (!ok) return std::nullopt;
  return chosen;
}

// Reads, parses and checks one bank; false (reasons in err) when it is refused.
bool readBank(PoolBank& pb, std::ostream& err) {
  std::string fileName = pb.path.filename().string();
  // A FIFO or device at the name is refused without blocking, like a file too large.
  std::string why;
  auto bytes = readFileWhole(pb.path, MaxBankBytes, &why);
  if (!bytes) {
    err << fileName << ": cannot read it (" << why << ")\n";
    return false;
  }
  auto parsed = parseBank(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), fileName);
  auto problems = std::move(parsed.problems);
  // Runs even after syntax problems, so the teacher sees both kinds in one go.
  auto checked = checkBank(parsed.bank, *pb.term);
  problems.insert(problems.end(), checked.begin(), checked.end());
  // Merges both lists into file order. Being stable, the sort keeps the parser's problem ahead of
  // the check's where they share a line.
  std::stable_sort(problems.begin(), problems.end(), [](const BankProblem& a, const BankProblem& b) { return a.line < b.line; });
  for (const auto& p : problems) err << describe(pb.term->serverFolder, fileName, p) << "\n";
  pb.bank = std::move(parsed.bank);
  return problems.empty();
}

bool writeOne(const fs::path& target, const Bytes& bytes, std::ostream& err) {
  // An empty string means success; otherwise it holds the reason.
  std::string failure = writeFileAtomic(target, bytes);
  if (!failure.empty()) err << "lumora-pack: cannot write " << target.string() << ": " << failure << "\n";
  return failure.empty();
}

}  // namespace

int runPack(const PackOptions& o, std::ostream& out, std::ostream& err) {
  auto banks = findBanks(o, err);
  if (!banks) return 1;
  int refused = 0;
  // Goes through all banks even after a refusal, so one run reports the problems of each.
  for (auto& pb : *banks)
    if (!readBank(pb, err)) ++refused;
  if (refused > 0) {
    err << "lumora-pack: " << refused << " bank(s) refused; nothing written\n";
    return 1;
  }

  // Holds every pool's files until all are built, so a module refused in the last pool still stops
  // the run before the first write.
  std::vector<std::pair<const SubjectTerm*, std::vector<PackedFile>>> packed;
  for (const auto& pb : *banks) {
    std::string why;
    auto files = packPool(*pb.term, pb.bank, why);
    if (!files) {
      err << "lumora-pack: " << why << "; nothing written\n";
      return 1;
    }
    packed.emplace_back(pb.term, std::move(*files));
  }

  DigestManifest manifest;
  for (const auto& [term, files] : packed) {
    for (const auto& f : files) {
      if (o.serverTree && !writeOne(*o.serverTree / "Lumora" / term->serverFolder / f.file.fileName(), f.bytes, err))
        return 1;
      if (o.deviceTree &&
          !writeOne(*o.deviceTree / "Kova" / "Lumora" / term->deviceFolder / f.file.fileName(), f.bytes, err))
        return 1;
      // Recorded whether or not a tree was asked for, so --manifest alone still covers every file
      // built. Entries go by device folder, not server folder.
      manifest.set(term->deviceFolder, f.file.fileName(), f.bytes);
    }
    out << term->serverFolder << ": " << files.size() << " content files\n";
  }
  // Written last: a failed tree write returns earlier and leaves an existing manifest untouched.
  if (o.manifest) {
    std::string text = manifest.encode();
    if (!writeOne(*o.manifest, Bytes(text.begin(), text.end()), err)) return 1;
    out << "manifest: " << manifest.size() << " digests in " << o.manifest->string() << "\n";
  }
  return 0;
}

}  // namespace lumora::pack
