#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Repeats each failed assertion, with its test's name, after the summary: a
// log cut to its beginning and its end still shows why the run failed.
class FailuresAtTheEnd : public ::testing::EmptyTestEventListener {
public:
    // The test's name is kept as it starts: asking Google Test for the current test
    // while it reports a result waits for its own lock, and the run hangs.
    void OnTestStart(const ::testing::TestInfo& test) override {
        m_test = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_test.clear(); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) {
            return;
        }
        std::string line = m_test;
        line += std::string(" at ") + (result.file_name() ? result.file_name() : "?") + ":" +
                std::to_string(result.line_number()) + "\n" + result.message();
        m_failures.push_back(std::move(line));
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (m_failures.empty()) {
            return;
        }
        std::fprintf(stderr, "\nThe failures once more:\n");
        for (const std::string& failure : m_failures) {
            std::fprintf(stderr, "- %s\n", failure.c_str());
        }
    }

private:
    std::string m_test;
    std::vector<std::string> m_failures;
};

}  // namespace

// The window tests share one application object, on the platform CTest sets.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresAtTheEnd);
    // What the program keeps for the user (recovery copies, the old content of
    // files written in place) goes to a folder of the run's own, never the
    // user's.
    QTemporaryDir state;
    if (!state.isValid()) {
        return 1;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    qputenv("LOCALAPPDATA", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
