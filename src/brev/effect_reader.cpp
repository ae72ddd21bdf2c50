// Reading effect files line by line: one thread splits the lines, others read their
// rows, and the caller visits the batches in order, so that only a few thousand lines
// are held whatever the file's length. A process allowed one processor does it all on
// its own thread, batch by batch.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <istream>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include <QDir>
#include <QFile>

#include "brev/brev.h"
#include "brev/command_line.h"
#include "model/app_error.h"
#include "toolkit/text_stream.h"

namespace brev {

namespace {

constexpr size_t kBatchLines = 2048;
// Small enough that the buffer the system copies into stays in the cache.
constexpr size_t kReadSize = 64 * 1024;

// Why reading stopped, as told after "brev COMMAND: ".
struct ReadFailure {
    std::string message;
};

// Gives for example: Cannot open file "a.brev". followed by the system's reason.
std::string fileMessage(const char* what, const QString& path, const QString& reason) {
    return QStringLiteral("%1 \"%2\". %3")
        .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason)
        .toStdString();
}

// The processors this process may run on (taskset, cgroups), where the system tells.
unsigned allowedProcessors() {
#ifdef __linux__
    // The affinity mask can hold fewer processors than the machine has; if it can't be had, the
    // hardware count below is used.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Carries a fixed pool of batches round a loop: the reader takes one from m_free, fills it in
// line() and submits it, a parser reads its rows, and run() visits it in file order and frees it
// again. The queues and flags are shared under m_mutex, with one condition variable for each kind
// of wait. With one processor no thread is started, and line() calls visitInline() whenever the
// batch is full. An object is good for one run().
class BatchPipeline : private toolkit::LineSink {
public:
    BatchPipeline(const ByteSource& source, const std::string& name, const BatchPrepare& prepare)
        : m_source(source), m_name(name), m_prepare(prepare) {
        const unsigned cores = allowedProcessors();
        // On one processor the threads would only take turns: everything is done on
        // this one, batch by batch, while the batch is still in the cache.
        m_inline = cores == 1;
        // Two at least: with one, the visits and the reading wait on each other in turn.
        m_workers = std::clamp(cores, 2u, 4u);
        // With eight processors there are four parsers and eight batches, which bounds the lines
        // held. The pool must keep its size from here on: m_free points into it and index() counts
        // from its start.
        m_pool.resize(m_inline ? 1 : m_workers + 4);
        m_parsed.resize(m_pool.size());
        for (LineBatch& batch : m_pool) {
            m_free.push_back(&batch);
        }
    }

    // If a visit throws out of run(), the threads are still going; they must be joined before the
    // members they use are destroyed, and destroying a joinable std::thread ends the program.
    ~BatchPipeline() { stopThreads(); }

    // Gives the file's end, or raises ReadFailure.
    FileEnd run(const HeadVisit& visitHead, const BatchVisit& visitBatch) {
        if (m_inline) {
            return runInline(visitHead, visitBatch);
        }
        m_reader = std::thread([this] { readAll(); });
        for (unsigned k = 0; k < m_workers; ++k) {
            m_parsers.emplace_back([this] { parseRows(); });
        }
        // Set after the threads have started without harm, since on this road only the calling
        // thread uses it, through giveHead().
        m_visitHead = &visitHead;
        bool visiting = true;
        for (;;) {
            LineBatch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Waits for the oldest batch in particular: one parsed ahead of it stays in
                // m_inOrder until its turn, which keeps the visits in file order.
                m_readyChanged.wait(lock, [&] {
                    return m_failed || (!m_inOrder.empty() && m_parsed[index(m_inOrder.front())]) ||
                           (m_readDone && m_inOrder.empty());
                });
                // A failure wins over batches that are ready but not yet visited.
                if (m_failed) {
                    break;
                }
                if (m_inOrder.empty()) {
                    break;  // read to the end
                }
                batch = m_inOrder.front();
                m_inOrder.pop_front();
            }
            // Once a visit has returned false the remaining batches are still taken and freed, so
            // that the reader gets to the file's end and the line count covers the whole file.
            if (visiting) {
                giveHead();
                if (!visitBatch(*batch)) {
                    visiting = false;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_wantRows = false;
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_free.push_back(batch);
            }
            // One waiter is enough to wake, as only the reading thread waits for a free batch.
            m_freeChanged.notify_one();
        }
        // After the join no other thread is left, so m_failed, m_failure and m_stream are read
        // below without the lock.
        stopThreads();
        if (m_failed) {
            throw ReadFailure{m_failure};
        }
        // A file without any line after the first gives no batch, so the header's visit has not
        // happened yet.
        giveHead();
        return FileEnd{m_stream.lines(), m_stream.nulLine()};
    }

private:
    // Thrown by line() to leave the line stream in mid-feed when the threads are told to stop;
    // readAll() ends on it without reporting a failure.
    struct Stopped {};
    // A visit raised an exception, kept in m_visitError, that goes on to the caller as it is.
    struct VisitFailed {};

    // Called before each batch's visit and once more at the end; m_headSeen lets only the first
    // call through. An empty file gives the visit a null line and a default ParsedEffect.
    void giveHead() {
        if (m_headSeen) {
            return;
        }
        m_headSeen = true;
        // Line 0 read alone: the header, no rows.
        model::ParsedEffect head;
        // m_head is read without the lock: the reader set it before submitting its first batch,
        // and run() comes here only after taking a batch or joining the threads.
        if (m_head) {
            head = model::ParseEffectLines(model::LineList{std::string_view(*m_head)});
        }
        (*m_visitHead)(m_head ? &*m_head : nullptr, head);
    }

    // Reads the rows of a batch as a reading thread does; raises ReadFailure as they fail.
    void readRows(LineBatch& batch) {
        try {
            if (m_prepare.readsRows()) {
                m_prepare(batch);
            } else {
                // Starts at 1 because entry 0 of the batch's lines is the empty place holder that
                // line() puts there.
                model::ParseEffectRows(batch.lines, 1, batch.lines.size(), batch.rows,
                                       &batch.shapes);
                if (m_prepare) {
                    m_prepare(batch);
                }
            }
        } catch (const std::bad_alloc&) {
            throw ReadFailure{m_name + ": out of memory"};
        } catch (const std::exception& e) {
            throw ReadFailure{m_name + ": " + e.what()};
        }
    }

    // A batch read whole on one processor: its rows read and visited at once.
    void visitInline() {
        LineBatch& batch = *m_filling;
        // Cleared first, so that the next line() call takes a free batch and starts it anew.
        m_filling = nullptr;
        // The rows are no longer wanted; the line stream goes on counting lines all the same.
        if (!m_wantRows) {
            m_free.push_back(&batch);
            return;
        }
        readRows(batch);
        try {
            giveHead();
            if (!(*m_visitBatch)(batch)) {
                m_wantRows = false;
            }
        } catch (...) {
            // Put aside and replaced by VisitFailed, so that the handler for std::exception in
            // runInline() does not turn the caller's own exception into a reading failure.
            m_visitError = std::current_exception();
            throw VisitFailed{};
        }
        m_free.push_back(&batch);
    }

    // Every byte of the source through the line stream, then its end; the
    // source's own failure comes out as a ReadFailure with its message.
    void feedSource() {
        // Runs on the reading thread, or on the caller's with one processor. A source that returns
        // 0 has ended, so it must not return 0 merely because nothing is there yet.
        std::vector<char> buffer(kReadSize);
        for (;;) {
            size_t got = 0;
            try {
                got = m_source(buffer.data(), buffer.size());
            } catch (const model::AppError& e) {
                throw ReadFailure{e.what()};
            }
            if (got == 0) {
                break;
            }
            m_stream.feed(buffer.data(), got, *this);
        }
        m_stream.finish(*this);
    }

    FileEnd runInline(const HeadVisit& visitHead, const BatchVisit& visitBatch) {
        m_visitHead = &visitHead;
        m_visitBatch = &visitBatch;
        try {
            feedSource();
            // The last batch is seldom full, so line() has not handed it on.
            if (m_filling) {
                visitInline();
            }
        } catch (const ReadFailure&) {
            throw;
        } catch (const VisitFailed&) {
            std::rethrow_exception(m_visitError);
        } catch (const std::bad_alloc&) {
            throw ReadFailure{m_name + ": out of memory"};
        } catch (const std::exception& e) {
            // Failures of the source and of the rows are ReadFailure by now; what is left to catch
            // here is reported as a line over the limit.
            throw ReadFailure{m_name + ": " + e.what() + ", the longest line brev reads"};
        }
        giveHead();
        return FileEnd{m_stream.lines(), m_stream.nulLine()};
    }

    // Called by m_stream for each line. The first goes to m_head; the others fill a batch, which
    // is handed on when it reaches kBatchLines.
    void line(std::string_view text) override {
        if (!m_head) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_head = std::string(text);
            return;
        }
        if (!m_filling) {
            m_filling = m_inline ? takeFreeInline() : takeFree();
            if (!m_filling) {
                throw Stopped{};
            }
            m_filling->first = m_nextLine;
            // Cleared, not made anew: the batch keeps the room its lines took before.
            m_filling->lines.clear();
            // Stands where the header would, so that the rows begin at index 1 as readRows()
            // expects.
            m_filling->lines.push_back(std::string_view());
        }
        m_filling->lines.push_back(text);
        ++m_nextLine;
        if (m_filling->size() >= kBatchLines) {
            if (m_inline) {
                visitInline();
            } else {
                submit();
            }
        }
    }

    size_t index(const LineBatch* batch) const {
        return static_cast<size_t>(batch - m_pool.data());
    }

    // The pool has a single batch here, and visitInline() has put it back before line() asks
    // again, so m_free is not empty.
    LineBatch* takeFreeInline() {
        LineBatch* batch = m_free.back();
        m_free.pop_back();
        return batch;
    }

    // Blocks while every batch is in use. This is what holds a fast reader back to the pace of the
    // visits; null means stop.
    LineBatch* takeFree() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_freeChanged.wait(lock, [&] { return m_stop || !m_free.empty(); });
        if (m_stop) {
            return nullptr;
        }
        LineBatch* batch = m_free.back();
        m_free.pop_back();
        return batch;
    }

    void submit() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The flag still says true from the batch's previous round; it must be false before
            // the batch enters m_inOrder, or run() could visit it with its rows unread.
            m_parsed[index(m_filling)] = false;
            // The same batch goes into both queues: m_inOrder keeps the file's order, while
            // m_toParse gives it to whichever parser is free.
            m_inOrder.push_back(m_filling);
            m_toParse.push_back(m_filling);
        }
        m_filling = nullptr;
        m_parseChanged.notify_one();
    }

    void fail(std::string message) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the first failure is kept; a later one from another thread does not replace its
            // message.
            if (!m_failed) {
                m_failed = true;
                m_failure = std::move(message);
            }
            m_stop = true;
        }
        // Each kind of waiter has to see the failure: run() to report it, the reader and the
        // parsers to end.
        m_readyChanged.notify_all();
        m_freeChanged.notify_all();
        m_parseChanged.notify_all();
    }

    void readAll() {
        try {
            feedSource();
            if (m_filling) {
                submit();
            }
        } catch (const ReadFailure& failure) {
            fail(failure.message);
            return;
        } catch (const Stopped&) {
            return;
        } catch (const std::bad_alloc&) {
            fail(m_name + ": out of memory");
            return;
        } catch (const std::exception& e) {
            fail(m_name + ": " + e.what() + ", the longest line brev reads");
            return;
        }
        {
            // Set only after the last submit(), so a parser that finds the queue empty and this
            // true knows that no more batches will come.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readDone = true;
        }
        m_readyChanged.notify_all();
        m_parseChanged.notify_all();
    }

    void parseRows() {
        try {
            for (;;) {
                LineBatch* batch = nullptr;
                bool rows = true;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_parseChanged.wait(lock,
                                        [&] { return m_stop || !m_toParse.empty() || m_readDone; });
                    // Without a stop, the wait ends on an empty queue only when reading is done,
                    // so the parsers empty the queue before they leave.
                    if (m_stop || m_toParse.empty()) {
                        return;
                    }
                    batch = m_toParse.front();
                    m_toParse.pop_front();
                    rows = m_wantRows;
                }
                if (rows) {
                    readRows(*batch);
                } else {
                    // The batch still holds the rows of its previous round. It is marked parsed
                    // below like any other, or run() would wait for it forever.
                    batch->rows.clear();
                    batch->shapes.clear();
                }
                {
                    // Set under the mutex that run() waits with, so the change can't slip in
                    // between its test and its sleep.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_parsed[index(batch)] = true;
                }
                m_readyChanged.notify_all();
            }
        } catch (const ReadFailure& failure) {
            fail(failure.message);
        } catch (const std::bad_alloc&) {
            fail(m_name + ": out of memory");
        } catch (const std::exception& e) {
            fail(m_name + ": " + e.what());
        }
    }

    // Runs at the end of run() and again in the destructor; the joinable() test and the cleared
    // vector make the second call harmless, as they do when no thread was started.
    void stopThreads() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_freeChanged.notify_all();
        m_parseChanged.notify_all();
        if (m_reader.joinable()) {
            m_reader.join();
        }
        for (std::thread& parser : m_parsers) {
            parser.join();
        }
        m_parsers.clear();
    }

    // These are references, so the source, the name and the prepare step must outlive the
    // pipeline.
    const ByteSource& m_source;
    const std::string& m_name;
    const BatchPrepare& m_prepare;
    toolkit::LineStream m_stream{kMaxLineBytes};
    unsigned m_workers = 1;
    bool m_inline = false;
    std::vector<LineBatch> m_pool;
    // The visits: the header's on either road, a batch's only on one processor
    // (runInline()).
    const HeadVisit* m_visitHead = nullptr;
    const BatchVisit* m_visitBatch = nullptr;
    bool m_headSeen = false;
    std::exception_ptr m_visitError;

    // Only the reading thread touches these two.
    LineBatch* m_filling = nullptr;
    size_t m_nextLine = 1;

    std::mutex m_mutex;
    std::condition_variable m_freeChanged;
    std::condition_variable m_parseChanged;
    std::condition_variable m_readyChanged;
    std::optional<std::string> m_head;
    std::vector<LineBatch*> m_free;
    std::deque<LineBatch*> m_toParse;
    std::deque<LineBatch*> m_inOrder;
    std::vector<char> m_parsed;  // by the batch's place in the pool
    bool m_wantRows = true;
    bool m_readDone = false;
    bool m_stop = false;
    bool m_failed = false;
    std::string m_failure;

    std::thread m_reader;
    std::vector<std::thread> m_parsers;
};

}  // namespace

// An empty result means that the reason has already gone to io.err. Other exceptions raised by a
// visit pass through to the caller.
std::optional<FileEnd> readEffectFrom(const ByteSource& source, const std::string& name, Streams io,
                                      const std::string& command, const HeadVisit& head,
                                      const BatchVisit& batch, const BatchPrepare& prepare) {
    try {
        BatchPipeline pipeline(source, name, prepare);
        return pipeline.run(head, batch);
    } catch (const ReadFailure& failure) {
        io.err << "brev " << command << ": " << failure.message << "\n";
    } catch (const std::bad_alloc&) {
        io.err << "brev " << command << ": " << name << ": out of memory\n";
    }
    return std::nullopt;
}

std::optional<FileEnd> readEffect(const std::string& path, Streams io, const std::string& command,
                                  const HeadVisit& head, const BatchVisit& batch,
                                  const BatchPrepare& prepare) {
    if (path == "-") {
        std::istream& in = io.in;
        const ByteSource source = [&in](char* data, size_t size) -> size_t {
            in.read(data, static_cast<std::streamsize>(size));
            // A read cut short by the end of the input sets eof and fail but not bad; gcount()
            // then gives the last piece, and the next call gives 0, which ends the reading.
            if (in.bad()) {
                throw model::AppError("Cannot read standard input.");
            }
            return static_cast<size_t>(in.gcount());
        };
        return readEffectFrom(source, "standard input", io, command, head, batch, prepare);
    }
    const QString name = fileNameFromArgument(path);
    // Unbuffered: the pieces are read straight into the reader's own buffer.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        io.err << "brev " << command << ": "
               << fileMessage("Cannot open file", name, file.errorString()) << "\n";
        return std::nullopt;
    }
    // Called on the reading thread when there is one. The captured file and name stay valid
    // because readEffectFrom() returns only after that thread is joined.
    const ByteSource source = [&file, &name](char* data, size_t size) -> size_t {
        const qint64 got = file.read(data, static_cast<qint64>(size));
        if (got < 0) {
            throw model::AppError(fileMessage("Cannot open file", name, file.errorString()));
        }
        return static_cast<size_t>(got);
    };
    return readEffectFrom(source, path, io, command, head, batch, prepare);
}

// Keeps every line in memory, unlike the batch-wise readEffect() it is built on. Null means the
// reading failed and the message is already written.
std::unique_ptr<EffectFile> readEffectFile(const std::string& path, Streams io,
                                           const std::string& command) {
    auto file = std::make_unique<EffectFile>();
    const auto end = readEffect(
        path, io, command,
        [&](const std::string* line0, const model::ParsedEffect& head) {
            if (line0) {
                file->lines.push_back(*line0);
            }
            file->head = head;
        },
        [&](const LineBatch& batch) {
            // Batches come in file order and after the header, so line k of the file ends up at
            // lines[k].
            for (size_t k = 0; k < batch.size(); ++k) {
                file->lines.push_back(batch.line(k));
            }
            return true;
        });
    if (!end) {
        return nullptr;
    }
    file->nulLine = end->nulLine;
    return file;
}

}  // namespace brev
