// kvpack: packs and scrambles data files for Kavrel applications, and undoes
// both.  Packing uses our lh5 encoder; unpacking and descrambling use the
// runtime's own code, so what kvpack accepts the runtime reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/datafile_format.h"
#include "base/descramble.h"
#include "base/unpack.h"
#include "kavrel.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_files.h"
#include "tools/kvpack/packed_file.h"

namespace {

using namespace kavrel;
using namespace kavrel::tools;

// Runs one command per invocation, turning an input file into a packed, unpacked, scrambled or
// plain one, or describing files. Run picks the command, ParseArguments and NeedFiles check its
// command line, and the whole input is then read into memory, transformed and passed to
// WriteOutput. Problems are raised through Fail, which must not return, since callers go on as if
// the checked condition held. Only Info catches such failures itself, so that one bad file does
// not stop the rest. The runtime's hooks are set in main before any of this runs.
const char kUsage[] =
    "usage: kvpack pack [--method x|5|4] [--scramble] [--key TEXT] IN OUT\n"
    "       kvpack unpack IN OUT\n"
    "       kvpack scramble [--key TEXT] IN OUT\n"
    "       kvpack unscramble IN OUT\n"
    "       kvpack info FILE...\n"
    "       kvpack --help | --version\n"
    "\n"
    "pack        packs IN (lh5 coding in the packed-file header); with --scramble\n"
    "            the data is scrambled first, as the runtime descrambles after\n"
    "            unpacking.  The method character is 'x' unless given; the\n"
    "            runtime's LoadFile unpacks only 'x', the picture loaders all three.\n"
    "            Data that packing would not make smaller is stored as it is\n"
    "            (the runtime reads a file without the header as plain data).\n"
    "unpack      writes the unpacked contents of a packed file\n"
    "scramble    scrambles IN under the key (1 to 128 bytes of TEXT; without\n"
    "            --key, 16 bytes derived from the contents)\n"
    "unscramble  writes the plain data of a scrambled file\n"
    "info        tells what each file is\n"
    "\n"
    "Options are --opt=value or --opt value; -- ends them.  IN - reads standard\n"
    "input, OUT - writes standard output.  OUT is written whole or not at all,\n"
    "and is never one of the inputs.  Exit status 1 for bad input or an output\n"
    "that cannot be written, 2 for usage errors.\n";

// Refuses to write over the input, then writes OUT whole or not at all.
void WriteOutput(const std::string& in, const std::string& out, const Bytes& data) {
  // Has to come before the write, which would otherwise replace the input.
  RefuseOverwrite(in, out);
  tools::WriteOutput(out, data, ".kvpack-tmp");
}

// Percent(50, 200) gives "25.0 %". A whole of 0, as for a packed empty file, gives "-" instead of
// a division by zero.
std::string Percent(size_t part, size_t whole) {
  if (whole == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return buf;
}

// Parsed command line of one command: options, then the file operands.
struct Arguments {
  char method = 'x';
  bool scramble = false;
  // Empty when no --key was given, which makes Scramble derive one and lets pack notice a key
  // without --scramble.
  std::optional<Bytes> key;
  std::vector<std::string> files;
};

// The two flags decide which options are declared to the parser; the lookups below run for each
// command and leave the defaults in place when an option is absent.
Arguments ParseArguments(const std::vector<std::string>& args, bool allowKey, bool allowPackOptions) {
  std::vector<OptionSpec> specs;
  if (allowKey) specs.push_back({"key", 0, true});
  if (allowPackOptions) specs.insert(specs.end(), {{"scramble"}, {"method", 0, true}});
  const ParsedOptions parsed = ParseOptions(args, specs);
  Arguments a;
  a.files = parsed.operands;
  a.scramble = parsed.Has("scramble");
  if (auto k = parsed.Value("key")) {
    // The length is checked here, as a usage error, before any file is read.
    if (k->empty() || k->size() > base::scramble::kMaxKeyLength)
      Fail("the key must be 1 to 128 bytes long", kExitUsage);
    a.key = Bytes(k->begin(), k->end());
  }
  if (auto m = parsed.Value("method")) {
    // The size test comes first so that indexing character 0 is valid.
    if (m->size() != 1 || !std::strchr(base::packed::kMethodCharacters, (*m)[0]))
      Fail("the method is one of x, 5 and 4", kExitUsage);
    a.method = (*m)[0];
  }
  return a;
}

void NeedFiles(const Arguments& a, size_t count) {
  if (a.files.size() != count) Fail(count == 2 ? "expected IN and OUT" : "expected a file", kExitUsage);
}

// The packed file, or the data as it is when packing does not make it
// smaller: the runtime reads a file without the packed header as plain data.
// Data that itself starts like a packed file stays packed, so that it is
// never taken for one.
Bytes PackOrStore(const std::string& name, const Bytes& data, char method) {
  // The size is known only after packing, so the work is done even when the result is then
  // dropped.
  Bytes packed = kvpack::MakePackedFile(data, method);
  // A tie counts as no gain: 1000 bytes that pack to 1000 are stored. Data with a readable packed
  // header of its own is returned packed even if that makes it larger.
  if (packed.size() < data.size() || base::ReadPackedHeader(data.data(), data.size())) return packed;
  std::fprintf(stderr, "kvpack: '%s' does not compress; stored as it is\n", name.c_str());
  return data;
}

// An explicit key wins; otherwise the key is computed from the still unscrambled data.
Bytes Scramble(const Bytes& data, const std::optional<Bytes>& key) {
  return kvpack::MakeScrambledFile(data, key ? *key : kvpack::DefaultKey(data));
}

// Unpacks or fails with a message naming the file.
Bytes UnpackOrFail(const std::string& name, const Bytes& packed) {
  base::UnpackResult r = base::UnpackStream(packed.data(), packed.size());
  switch (r.status) {
    // Copies the bytes out, because the buffer belongs to r and goes away with it.
    case base::UnpackStatus::kOk: return Bytes(r.data.get(), r.data.get() + r.unpackedSize);
    case base::UnpackStatus::kNotPacked: Fail("'" + name + "' is not a packed file");
    case base::UnpackStatus::kCorrupt: Fail("'" + name + "': the packed data is corrupt");
    case base::UnpackStatus::kNoMemory: Fail("'" + name + "': out of memory");
  }
  // Reached only if status holds none of the values above; it also keeps the function from ending
  // without a result.
  Fail("unreachable");
}

// An empty result means not scrambled. Info relies on that to choose between the scrambled and the
// plain description, so the malformed case must return text.
std::string DescribeScrambled(const Bytes& data) {
  size_t k = 0;
  switch (base::CheckScrambled(data.data(), data.size(), &k)) {
    case base::ScrambleKind::kPlain: return "";
    case base::ScrambleKind::kScrambled:
      // What remains after the fixed header and the k key bytes is the data.
      return "scrambled, " + std::to_string(k) + "-byte key, " +
             std::to_string(data.size() - base::scramble::kHeaderSize - k) + " data bytes";
    case base::ScrambleKind::kMalformed: return "malformed scrambled block (bad key length)";
  }
  return "";
}

int Info(const std::vector<std::string>& files) {
  int status = 0;
  for (const std::string& name : files) {
    try {
      Bytes data = ReadInput(name);
      std::string line = name + ": ";
      // The packed header is tested first because pack scrambles before it packs: a scrambled
      // block inside a packed file shows only after unpacking.
      if (auto h = base::ReadPackedHeader(data.data(), data.size())) {
        size_t present = data.size() - h->dataOffset;
        line += std::string("packed, method '") + h->method + "', " + std::to_string(h->packedSize) +
                " coded bytes, unpacks to " + std::to_string(h->unpackedSize) + " bytes (" +
                Percent(h->packedSize, h->unpackedSize) + ")";
        if (present < h->packedSize) line += ", truncated: only " + std::to_string(present) + " coded bytes present";
        if (h->method != 'x') line += ", left packed by LoadFile";
        // Really unpacks the file, so corrupt data is reported here as a failure and not described
        // from its header alone.
        Bytes contents = UnpackOrFail(name, data);
        std::string inner = DescribeScrambled(contents);
        if (!inner.empty()) line += "; contents " + inner;
      } else if (std::string s = DescribeScrambled(data); !s.empty()) {
        line += s;
      } else {
        line += "plain, " + std::to_string(data.size()) + " bytes";
      }
      std::printf("%s\n", line.c_str());
    } catch (const Failure& f) {
      // Pushes out the lines of earlier files first, so that the error appears in its place when
      // both streams go to one terminal or log.
      std::fflush(stdout);
      std::fprintf(stderr, "kvpack: %s\n", f.message.c_str());
      // Stays set while later files are handled, so one bad file among several decides the exit
      // status.
      status = kExitBadInput;
    }
  }
  return status;
}

int Run(const std::vector<std::string>& all) {
  const std::string command = CommandWord(all);
  // Drops the command word; all must hold at least one element here.
  const std::vector<std::string> args(all.begin() + 1, all.end());
  if (command == "help") throw HelpRequest{};
  if (command == "pack") {
    Arguments a = ParseArguments(args, true, true);
    NeedFiles(a, 2);
    // Without this the key would be silently ignored, since only the scramble step uses it.
    if (a.key && !a.scramble) Fail("--key goes with --scramble", kExitUsage);
    Bytes data = ReadInput(a.files[0]);
    // With --scramble, PackOrStore judges the scrambled bytes, so the output may be a scrambled
    // file without a packed header. Undoing a packed one takes unpack first, then unscramble.
    if (a.scramble) data = Scramble(data, a.key);
    WriteOutput(a.files[0], a.files[1], PackOrStore(a.files[0], data, a.method));
  } else if (command == "unpack") {
    Arguments a = ParseArguments(args, false, false);
    NeedFiles(a, 2);
    WriteOutput(a.files[0], a.files[1], UnpackOrFail(a.files[0], ReadInput(a.files[0])));
  } else if (command == "scramble") {
    Arguments a = ParseArguments(args, true, false);
    NeedFiles(a, 2);
    WriteOutput(a.files[0], a.files[1], Scramble(ReadInput(a.files[0]), a.key));
  } else if (command == "unscramble") {
    Arguments a = ParseArguments(args, false, false);
    NeedFiles(a, 2);
    Bytes data = ReadInput(a.files[0]);
    // Decides whether Descramble may run at all; just the kScrambled case leaves the switch
    // normally.
    switch (base::CheckScrambled(data.data(), data.size())) {
      case base::ScrambleKind::kPlain:
        // A packed file looks plain to CheckScrambled even if its contents are scrambled, hence
        // the more helpful message.
        if (base::ReadPackedHeader(data.data(), data.size()))
          Fail("'" + a.files[0] + "' is packed; unpack it first");
        Fail("'" + a.files[0] + "' is not a scrambled file");
      case base::ScrambleKind::kMalformed:
        Fail("'" + a.files[0] + "': malformed scrambled block (bad key length)");
      case base::ScrambleKind::kScrambled: break;
    }
    // Descramble works within data and returns the length of the plain bytes, to which the buffer
    // is then cut.
    data.resize(base::Descramble(data.data(), data.size()));
    WriteOutput(a.files[0], a.files[1], data);
  } else if (command == "info") {
    Arguments a = ParseArguments(args, false, false);
    // Any number of files from one up is accepted, so NeedFiles with its exact count does not fit.
    if (a.files.empty()) Fail("expected a file", kExitUsage);
    return Info(a.files);
  } else {
    Fail("unknown command '" + command + "'", kExitUsage);
  }
  return 0;
}

// The runtime reports memory exhaustion through its hooks; here it becomes
// an ordinary failure (the allocation then returns null).
int32_t KAVREL_CALL PrintMessage(const char* text, int32_t) {
  std::fprintf(stderr, "kvpack: %s\n", text);
  return 5;
}
// Does nothing but return, so control goes back to the runtime and UnpackOrFail can report
// kNoMemory with the file's name.
void KAVREL_CALL KeepGoing() {}

}  // namespace

int main(int argc, char** argv) {
  // Both hooks are installed before RunProgram, so they cover every runtime call a command makes.
  SetMessageHandler(PrintMessage);
  SetErrorHandler(KeepGoing);
  return RunProgram("kvpack", kUsage, argc, argv, Run);
}
