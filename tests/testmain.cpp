#include <gtest/gtest.h>

#include <QApplication>

// Forms need an application object; tests run it offscreen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    // The program's own parts (lib/zenrun) are those of this build tree.
    if (qEnvironmentVariableIsEmpty("ZENRUN_MODULE_DIR"))
        qputenv("ZENRUN_MODULE_DIR", ZENRUN_TEST_MODULE_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
