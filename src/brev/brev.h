#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/effect_file.h"

// brev, the command-line companion of the editor: each subcommand reads or writes
// effect files through the editor's own reader, writer and rules.
namespace brev {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kProblems = 1;  // findings, or nothing written
constexpr int kUsage = 2;     // a usage error or a file that cannot be read

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Runs brev with the arguments after the program name.
int run(const std::vector<std::string>& args, Streams io);

// An effect file as the editor's Load reads it.
struct EffectFile {
    std::string text;  // decoded, as UTF-8, up to and including any NUL
    std::vector<std::string> lines;
    model::ParsedEffect parsed;
};

// Reads FILE ("-" for standard input) as Load does; on failure tells why on err
// and gives nothing.
std::optional<EffectFile> readEffectFile(const std::string& path, Streams io,
                                         const std::string& command);

// The header fields of a freshly started editor after loading the effect.
struct HeaderFields {
    bool header = false;  // line 0 is present and a header
    std::string name;
    std::string slot;
    std::string repeat;
};
HeaderFields headerFields(const model::ParsedEffect& parsed);

// Playback of the effect after loading it into a freshly started editor.
struct PlaybackSummary {
    int64_t totalMs = 0;           // when it does not hold
    std::optional<size_t> heldAt;  // the row it holds on
};
PlaybackSummary summarisePlayback(const model::StepList& rows);

int runInfo(const std::vector<std::string>& args, Streams io);
int runCheck(const std::vector<std::string>& args, Streams io);
int runRender(const std::vector<std::string>& args, Streams io);
int runJson(const std::vector<std::string>& args, Streams io);
int runWrite(const std::vector<std::string>& args, Streams io);

// Arguments of one subcommand: options that take a value, flags, and operands.
struct ParsedArgs {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> values;  // option name, value
    bool help = false;
};

// Splits args by the option names given (each, e.g. "-o" or "--width", takes a value;
// "--output=X" and "-oX" forms too). Reports a usage error on err and gives nothing
// for an unknown option or a missing value.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<std::vector<std::string>>& valueOptions,
                                    Streams io, const std::string& command);

// The last value given for any of the names, if any.
std::optional<std::string> optionValue(const ParsedArgs& parsed,
                                       const std::vector<std::string>& names);

// Writes "brev COMMAND: message" and the hint to see --help; gives kUsage.
int usageError(Streams io, const std::string& command, const std::string& message);

}  // namespace brev
