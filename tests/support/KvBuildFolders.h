#pragma once

#include <QString>

// Where this build put what the tests use besides themselves. The folders are
// compiled into one file of the support library only, so that the tests' own
// compile commands are the same in every build folder of the project and the
// compiler cache gives one build (build-net/) what another (build/) compiled.

// The program folder the build made: the program, its libraries, the
// stand-ins and the shipped files.
QString KvBuiltAppDir();

// A file the build put below the folder of the test programs (a helper
// program, a library kept out of the program folder): `relative` to it.
QString KvBuiltTestFile(const QString& relative);
