/*
 * Runs the command line tool and holds the helpers its commands share. run guards runCommand,
 * which picks a command by the first argument and hands it the remaining ones; the exit code
 * travels back as the return value. parseArgs splits such arguments into operands and option
 * values, which optionValue looks up afterwards. Playback time is worked out in two ways:
 * summarisePlayback walks a file in one call, while PlaybackCounter is fed row by row and can add
 * plain rows without playing them.
 */
#include "brev/brev.h"
#include "brev/play.h"

#include <iostream>
#include <new>

#include "model/header_fields.h"
#include "model/playback_run.h"
#include "model/text_rules.h"

#ifndef BREV_VERSION
// Used when the build defines no version. It has to be a string literal, as --version joins it to
// its neighbours at compile time.
#define BREV_VERSION "unknown"
#endif

namespace brev {

namespace {

// Each command listed here has its branch in runCommand; a new one needs both.
const char kUsageText[] =
    "Usage: brev COMMAND [OPTION]... [FILE]...\n"
    "Checks, describes, renders and converts Brevanto effect files (.brev) exactly as\n"
    "the editor reads and writes them.\n"
    "\n"
    "Commands:\n"
    "  info FILE                  the header, the number of steps and the playback time\n"
    "  check FILE...              everything the editor's reader does silently\n"
    "  render FILE -o OUT.png     a timeline picture of what playback shows\n"
    "  json FILE                  the effect as JSON on standard output\n"
    "  write JSON -o FILE         an effect file from JSON (\"-\" reads standard input)\n"
    "  play FILE --artnet HOST    the effect on a DMX fixture over Art-Net or sACN\n"
    "  light [OPTION]...          the editor's light settings and where they come from\n"
    "\n"
    "  --help                     this help; brev COMMAND --help for one command\n"
    "  --version                  the version\n"
    "\n"
    "Exit status: 0 on success, 1 when the command found problems or wrote nothing,\n"
    "2 for a usage error or a file that cannot be read.\n"
    "\n"
    "Text goes out in UTF-8 to a pipe or a file; on Windows a console shows it in its\n"
    "own characters, and brev expands * and ? in file names itself (sorted).\n";

}  // namespace

std::optional<long long> wholeNumber(const std::string& text, long long least, long long most,
                                     std::size_t longest) {
    return model::readWholeNumber(text, least, most, longest);
}

// Returns kUsage so that a caller can report and leave in one statement. With command "info" the
// lines begin "brev info:" and "Try 'brev info --help'"; with an empty command the extra space
// goes too.
int usageError(Streams io, const std::string& command, const std::string& message) {
    io.err << "brev" << (command.empty() ? "" : " " + command) << ": " << message << "\n"
           << "Try 'brev" << (command.empty() ? "" : " " + command) << " --help'.\n";
    return kUsage;
}

// An empty result tells the caller to stop with exitCode: kOk after help, kUsage after an error.
// When parsing succeeds exitCode still holds kUsage, so it means something only without a result.
// Each inner list of valueOptions holds the spellings of one option.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<std::vector<std::string>>& valueOptions,
                                    Streams io, const std::string& command, const char* usage,
                                    int& exitCode) {
    exitCode = kUsage;
    ParsedArgs parsed;
    bool help = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as an operand, which lets "write" take it for standard input. So does
        // everything after "--", even if it starts with a dash.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        bool known = false;
        for (const auto& names : valueOptions) {
            for (const std::string& name : names) {
                std::optional<std::string> value;
                if (arg == name) {
                    if (i + 1 >= args.size()) {
                        usageError(io, command, "option '" + name + "' needs a value");
                        return std::nullopt;
                    }
                    // The next argument is taken whatever it looks like: "-o --help" makes
                    // "--help" the value and shows no help.
                    value = args[++i];
                } else if (name.size() > 2 && arg.rfind(name + "=", 0) == 0) {
                    // Skips the name and the equals sign: "--artnet=x" has a name of 8 characters,
                    // so the value starts at 9.
                    value = arg.substr(name.size() + 1);
                } else if (name.size() == 2 && arg.rfind(name, 0) == 0) {
                    // A short option may have its value attached: "-oa.png" gives "a.png". An
                    // equals sign is not skipped here, so "-o=a" gives "=a".
                    value = arg.substr(2);
                }
                if (value) {
                    // Stored under the first spelling, whichever was typed, so a lookup has to ask
                    // for that one.
                    parsed.values.emplace_back(names.front(), *value);
                    known = true;
                    break;
                }
            }
            if (known) {
                break;
            }
        }
        if (!known) {
            usageError(io, command, "unknown option '" + arg + "'");
            return std::nullopt;
        }
    }
    // Help waits until all arguments are read, so a wrong option before or after it is reported
    // instead.
    if (help) {
        io.out << usage;
        exitCode = kOk;
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> optionValue(const ParsedArgs& parsed,
                                       const std::vector<std::string>& names) {
    std::optional<std::string> found;
    // The search goes on after a match, so the last one wins: "-o a -o b" yields "b".
    for (const auto& [name, value] : parsed.values) {
        for (const std::string& wanted : names) {
            if (name == wanted) {
                found = value;
            }
        }
    }
    return found;
}

HeaderFields headerFields(const EffectFile& file) {
    return headerFields(file.head);
}

HeaderFields headerFields(const model::ParsedEffect& parsed) {
    // A freshly started editor: empty name, both boxes at 0.
    HeaderFields fields{false, "", "0", "0"};
    if (parsed.header) {
        fields.header = true;
        fields.name = parsed.header->name;
        fields.slot = std::to_string(
            model::spinBoxValue(parsed.header->slot, model::kMinSlot, model::kMaxSlot, 0));
        fields.repeat = std::to_string(
            model::spinBoxValue(parsed.header->repeat, model::kMinRepeat, model::kMaxRepeat, 0));
    }
    return fields;
}

// A row with an interval of 0 or less holds playback: its index is noted and the walk ends there,
// so the total covers only the time up to that point.
PlaybackSummary summarisePlayback(const EffectFile& file) {
    PlaybackSummary summary;
    model::PlaybackWalk walk;
    forEachRow(file, [&](size_t i, const model::StepRecord& row) {
        if (walk.play(row).interval <= 0) {
            summary.heldAt = i;
            return false;
        }
        return true;
    });
    summary.totalMs = walk.elapsed();
    return summary;
}

model::PlaybackWalk::Step PlaybackCounter::play(const model::StepRecord& row) {
    const model::PlaybackWalk::Step step = m_walk.play(row);
    // Only the first holding row is noted, yet counting goes on. m_rows is read before it is
    // raised and includes passed rows, so it is this row's index.
    if (step.interval <= 0 && !m_summary.heldAt) {
        m_summary.heldAt = m_rows;
    }
    ++m_rows;
    return step;
}

PlaybackSummary PlaybackCounter::summary() const {
    PlaybackSummary summary = m_summary;
    // Played and passed time are kept apart and joined only in this copy, so a summary can be
    // asked for between rows: 300 ms played and 200 ms passed give 500.
    summary.totalMs = m_walk.elapsed() + m_passedMs;
    return summary;
}

bool PlaybackCounter::mayPass() const {
    const model::ValueFieldTexts& fields = m_walk.preview().fields();
    return m_rows > 0 && !fields.red.empty() && !fields.green.empty() && !fields.blue.empty();
}

// Adds the duration without the walk, so neither the preview nor heldAt changes. Nothing is
// checked here: a row that would hold playback must go through play instead.
void PlaybackCounter::pass(const model::StepRecord& plainRow) {
    m_passedMs += model::readIntLenient(plainRow.cells[model::ColDuration]);
    ++m_rows;
}

namespace {

int runCommand(const std::vector<std::string>& args, Streams io) {
    if (args.empty()) {
        // Without a command the help is an error and goes to the error stream; when asked for, it
        // goes to standard output with kOk.
        io.err << kUsageText;
        return kUsage;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        io.out << kUsageText;
        return kOk;
    }
    if (command == "--version") {
        io.out << "brev " BREV_VERSION "\n";
        return kOk;
    }
    if (command == "info") {
        return runInfo(rest, io);
    }
    if (command == "check") {
        return runCheck(rest, io);
    }
    if (command == "render") {
        return runRender(rest, io);
    }
    if (command == "json") {
        return runJson(rest, io);
    }
    if (command == "write") {
        return runWrite(rest, io);
    }
    if (command == "play") {
        return runPlay(rest, io);
    }
    if (command == "light") {
        return runLight(rest, io);
    }
    // The test for an empty command comes first because command[0] is then no character to judge;
    // "" ends as an unknown command.
    if (!command.empty() && command[0] == '-') {
        return usageError(io, "", "unknown option '" + command + "'");
    }
    return usageError(io, "", "unknown command '" + command + "'");
}

}  // namespace

int run(const std::vector<std::string>& args, Streams io) {
    // The commands tell of what they cannot read or hold themselves; whatever still
    // comes up ends the run with a message, never with an abort.
    const std::string command = args.empty() ? std::string() : " " + args.front();
    try {
        // bad_alloc is caught ahead of std::exception, its base class, which would otherwise take
        // it. Both handlers fall through to kUsage below.
        return runCommand(args, io);
    } catch (const std::bad_alloc&) {
        io.err << "brev" << command << ": out of memory\n";
    } catch (const std::exception& e) {
        io.err << "brev" << command << ": " << e.what() << "\n";
    }
    return kUsage;
}

}  // namespace brev
