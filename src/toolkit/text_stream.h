#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

// Where a streamed text's lines go.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(std::string_view text) = 0;
};

// A text read piece by piece into its lines, as decodedView() and model::splitLineList()
// read the whole of it: the same byte-order marks, decoding, line ends and NUL. Only the
// line being read is held, so a pipe or a device of any length is read in bounded memory:
// a line longer than maxLine bytes (as UTF-8) raises model::AppError instead. Lines after
// a NUL are read (their length bounded alike) but not handed on, as the text ends there.
class LineStream {
public:
    explicit LineStream(std::size_t maxLine) : m_maxLine(maxLine) {}

    // The next bytes of the file.
    void feed(const char* data, std::size_t size, LineSink& sink);
    // The end of the file: the last line, where it has no line end.
    void finish(LineSink& sink);

    // The lines handed on so far.
    std::size_t lines() const { return m_lines; }
    // The line a NUL stands on, once one has been read.
    std::optional<std::size_t> nulLine() const { return m_nulLine; }

private:
    enum class Mode { Undecided, Utf8, Utf16LE, Utf16BE, System };

    void decide();
    void decodeSegment(std::string_view raw, LineSink& sink);
    void split(std::string_view text, LineSink& sink);
    void endLine(std::string_view tail, LineSink& sink);
    void grow(std::size_t more);
    [[noreturn]] void tooLong() const;

    std::size_t m_maxLine;
    Mode m_mode = Mode::Undecided;
    std::string m_raw;   // bytes not yet decoded: the start of the file, or a cut character
    std::string m_line;  // the start of the current line, where it spans pieces
    std::size_t m_lineLength = 0;
    bool m_afterCr = false;  // the last character was a CR: a LF next is its pair
    std::size_t m_lineEnds = 0;
    std::size_t m_lines = 0;
    std::optional<std::size_t> m_nulLine;
};

}  // namespace toolkit
