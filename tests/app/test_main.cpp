#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

// The window tests share one application object, on the platform CTest sets.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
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
