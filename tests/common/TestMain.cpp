#include <QApplication>
#include <gtest/gtest.h>

#include "common/Doubles.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TestDoubles::InstallPlatformDoubles();
    return RUN_ALL_TESTS();
}
