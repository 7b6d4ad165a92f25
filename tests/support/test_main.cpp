#include <QCoreApplication>

#include <gtest/gtest.h>

// Default main of the test executables: most libraries only need an event
// loop object; folders that test widgets bring their own main().
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
