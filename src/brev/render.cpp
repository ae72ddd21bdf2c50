// brev render: a timeline picture of what playback shows on the two swatches.

#include <ostream>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include "brev/brev.h"
#include "brev/command_line.h"
#include "model/app_error.h"
#include "model/playback_run.h"
#include "toolkit/text_file.h"

namespace brev {

namespace {

const char kRenderUsage[] =
    "Usage: brev render FILE -o OUT.png [--width W] [--height H]\n"
    "Draws what playback of FILE shows, as the editor plays it after loading the file:\n"
    "time runs from left to right over the whole playback, the upper half shows the\n"
    "colour swatch and the lower half the white swatch during each step. A step that\n"
    "is not copied into the value fields (no duration), or whose copy fails, shows\n"
    "what the swatches still show, white at the start. A step whose duration of 0\n"
    "holds playback takes the right half of the picture, the steps before it the left.\n"
    "\n"
    "  -o, --output OUT.png   the picture to write (PNG); - for standard output\n"
    "  --width W              its width in pixels, 1 to 8192 (1000)\n"
    "  --height H             its height in pixels, 2 to 8192 (100)\n"
    "\n"
    "Exit status: 0 when written, 1 for an effect with no steps (no picture),\n"
    "2 for a usage error or a file that cannot be read.\n";

// At 4 bytes a pixel the largest picture, 8192 by 8192, takes 256 MiB. The usage text and the two
// option errors spell this limit out as digits, so they have to change with it.
constexpr int kMaxSide = 8192;

// A side of the picture, from least to kMaxSide, in at most five digits.
std::optional<int> side(const std::string& text, int least) {
    const auto value = wholeNumber(text, least, kMaxSide, 5);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// floor(width * time / total) without overflow for any 64-bit time.
int column(int width, int64_t time, int64_t total) {
    // The end of playback lands exactly on the right edge. A total of 0 with a time of 0 also
    // leaves here, before the division.
    if (time >= total) {
        return width;
    }
#if defined(__SIZEOF_INT128__)
    // The product is formed in 128 bits before dividing: width 100, time 1 and total 3 give column
    // 33. A step's end and the next step's start come from the same sum, so neighbours meet
    // without a gap or overlap.
    return static_cast<int>(static_cast<__int128>(width) * time / total);
#else
    return static_cast<int>(static_cast<long double>(width) * time / total);
#endif
}

// Paints columns from up to but not including to, so equal bounds paint nothing. An odd height
// gives its extra row to the colour half: 101 rows split into 51 and 50. The cast to QRgb needs an
// image format of 32 bits a pixel.
void fillColumns(QImage& image, int from, int to, model::Argb colour, model::Argb white) {
    const int split = (image.height() + 1) / 2;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb fill = y < split ? colour : white;
        for (int x = from; x < to; ++x) {
            line[x] = fill;
        }
    }
}

}  // namespace

// Works in two passes, since a step's columns depend on the whole length. The first plays the rows
// through PlaybackCounter and keeps what each step shows; the second scales the kept steps to the
// width and paints them. The output is touched only after the PNG is complete, so an earlier
// failure leaves it as it was.
int runRender(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {{"-o", "--output"}, {"--width"}, {"--height"}}, io,
                                  "render", kRenderUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "render", "needs exactly one FILE");
    }
    const auto output = optionValue(*parsed, {"-o"});
    if (!output || output->empty()) {
        return usageError(io, "render", "needs the picture to write: -o OUT.png");
    }
    int width = 1000;
    int height = 100;
    if (const auto text = optionValue(*parsed, {"--width"})) {
        const auto value = side(*text, 1);
        if (!value) {
            return usageError(io, "render", "--width takes a whole number from 1 to 8192");
        }
        width = *value;
    }
    if (const auto text = optionValue(*parsed, {"--height"})) {
        // Two rows are the least that give each swatch one: height 2 splits at row 1.
        const auto value = side(*text, 2);
        if (!value) {
            return usageError(io, "render", "--height takes a whole number from 2 to 8192");
        }
        height = *value;
    }

    // Playback's length is known only at the end: each step keeps only what it shows
    // and for how long.
    struct Shown {
        // Steps go to the temporary file and come back as the raw bytes of this struct, so its
        // members must stay plain values; a string or a pointer would not survive the trip.
        int32_t interval;
        model::Argb colour;
        model::Argb white;
    };
    // Past a few thousand steps they wait in a temporary file, so that a long effect's
    // steps never fill the memory.
    constexpr size_t kHeldSteps = 1 << 16;
    std::vector<Shown> shown;
    QTemporaryFile spilled;
    bool spilling = false;
    // Appends the held steps to the temporary file and empties the vector for the next block. The
    // file is opened at the first call, so a shorter effect never creates one. An AppError thrown
    // here is caught around readEffect and ends the command with kProblems.
    const auto spill = [&] {
        if (!spilling) {
            spilling = true;
            if (!spilled.open()) {
                throw model::AppError("cannot keep the steps in a temporary file: " +
                                      spilled.errorString().toStdString());
            }
        }
        const qint64 bytes = static_cast<qint64>(shown.size() * sizeof(Shown));
        if (spilled.write(reinterpret_cast<const char*>(shown.data()), bytes) != bytes) {
            throw model::AppError("cannot keep the steps in a temporary file: " +
                                  spilled.errorString().toStdString());
        }
        shown.clear();
    };
    PlaybackCounter playback;
    std::optional<FileEnd> end;
    try {
        end = readEffect(
            parsed->operands.front(), io, "render",
            [](const std::string*, const model::ParsedEffect&) {},
            [&](const LineBatch& batch) {
                // done() is asked before each row, because playback can end in the middle of a
                // batch; the rows after a holding step are then neither played nor kept.
                for (size_t k = 0; k < batch.size() && !playback.done(); ++k) {
                    const model::PlaybackWalk::Step step = playback.play(batch.rows[k]);
                    shown.push_back({step.interval, step.colour, step.white});
                    if (shown.size() >= kHeldSteps) {
                        spill();
                    }
                }
                return !playback.done();
            });
    } catch (const model::AppError& e) {
        io.err << "brev render: " << e.what() << "\n";
        return kProblems;
    }
    if (!end) {
        return kUsage;
    }
    if (end->rowCount() == 0) {
        io.err << "brev render: " << parsed->operands.front()
               << ": the effect has no steps; no picture written\n";
        return kProblems;
    }

    const PlaybackSummary summary = playback.summary();
    // A hold lasts for ever: it is drawn as long as all the steps before it.
    const int64_t total = summary.heldAt ? 2 * summary.totalMs : summary.totalMs;

    // QImage leaves new pixels uninitialised, so the steps must cover every column. That rests on
    // totalMs being the sum of the durations that draw adds up.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        io.err << "brev render: not enough memory for a " << width << " x " << height
               << " picture\n";
        return kProblems;
    }
    int64_t start = 0;
    size_t i = 0;
    // start and i live outside the lambda, so successive calls continue one timeline; the blocks
    // must be passed in playback order.
    const auto draw = [&](const Shown* steps, size_t count) {
        for (size_t k = 0; k < count; ++k, ++i) {
            const Shown& step = steps[k];
            const bool held = summary.heldAt && i == *summary.heldAt;
            // When total is 0 there is no time to scale: each step of duration 0 starts at column
            // 0 and ends at the full width, so the last one painted is what remains.
            const int from = total > 0 ? column(width, start, total) : 0;
            const int to = held ? width : column(width, start + step.interval, total);
            fillColumns(image, from, to, step.colour, step.white);
            // A step without a duration leaves start alone; with a total above 0 it also gets no
            // columns.
            if (step.interval > 0) {
                start += step.interval;
            }
        }
    };
    if (spilling) {
        // Both the buffer and the file hold a whole number of steps, so the byte count divides
        // evenly below.
        std::vector<Shown> back(kHeldSteps);
        spilled.seek(0);
        for (qint64 got; (got = spilled.read(reinterpret_cast<char*>(back.data()),
                                             qint64(back.size() * sizeof(Shown)))) > 0;) {
            draw(back.data(), static_cast<size_t>(got) / sizeof(Shown));
        }
    }
    // These are the steps after the last spill, or all of them if none was needed, so they are
    // drawn after the file's.
    draw(shown.data(), shown.size());
    // Swapping with an empty vector gives the memory back before the PNG is made; clear() would
    // keep the capacity.
    std::vector<Shown>().swap(shown);

    // Made whole in memory first: the file is then written as Save writes one.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        io.err << "brev render: cannot make the PNG picture\n";
        return kProblems;
    }
    if (*output == "-") {
        io.out.write(png.constData(), static_cast<std::streamsize>(png.size()));
        return kOk;
    }
    try {
        toolkit::writeFileBytes(fileNameFromArgument(*output), png, toolkit::PipeWait::Wait);
    } catch (const std::exception& e) {
        io.err << "brev render: " << e.what() << "\n";
        return kProblems;
    }
    return kOk;
}

}  // namespace brev
