// SPDX-License-Identifier: MIT
#include <QApplication>

#include "TestSupport.h"

int main(int argc, char** argv) {
    // The desktop colours used before any application exists can only be seen now.
    int Failures = VclTest::RunClassicColourTests(argc, argv);
    QApplication Application(argc, argv);
    Failures += VclTest::RunTypesTests(argc, argv);
    Failures += VclTest::RunBitmapTests(argc, argv);
    Failures += VclTest::RunPictureTests(argc, argv);
    Failures += VclTest::RunControlTests(argc, argv);
    return Failures == 0 ? 0 : 1;
}
