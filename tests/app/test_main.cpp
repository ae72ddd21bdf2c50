#include <gtest/gtest.h>
#include <QApplication>

// The window tests share one application object, on the platform CTest sets.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
