#pragma once

// What every test process needs: a private HOME and a recorder of QML
// warnings. GUI tests load pages with tests/support/QmlPages.h.

#include <QString>
#include <QStringList>
#include <QtTest>

namespace orvik::test {

// Empties and recreates the private HOME that CTest gave this process
// (ORVIK_TEST_HOME). Without one the process ends: a test never reaches the
// real user's Documents.
void preparePrivateHome();

// The private HOME and the Documents folder inside it.
QString homePath();
QString documentsPath();

// Installs (again) the message handler that records QML warnings and errors.
// It chains to the handler that was there before. Call it again after
// something else (the log service) installed its own handler.
void installMessageRecorder();

// QML warnings and errors recorded so far; take... also forgets them.
QStringList qmlWarnings();
QStringList takeQmlWarnings();

// Runs the test object; the process fails when QML warnings were recorded.
int runTests(QObject *testObject, int argc, char **argv);

}  // namespace orvik::test

// Test entry point: private HOME before anything reads it, a QApplication,
// the QML warning recorder, and a failing exit code on any QML warning.
#define ORVIK_TEST_MAIN(TestClass)                                 \
  int main(int argc, char **argv) {                                \
    orvik::test::preparePrivateHome();                             \
    QApplication app(argc, argv);                                  \
    app.setAttribute(Qt::AA_Use96Dpi, true);                       \
    orvik::test::installMessageRecorder();                         \
    TestClass tc;                                                  \
    return orvik::test::runTests(&tc, argc, argv);                 \
  }

// Fails the current test function when QML warnings were recorded during it.
#define ORVIK_VERIFY_NO_QML_WARNINGS()                                                  \
  do {                                                                                  \
    const QStringList orvikWarnings = orvik::test::takeQmlWarnings();                  \
    QVERIFY2(orvikWarnings.isEmpty(), qPrintable(orvikWarnings.join(QLatin1Char('\n')))); \
  } while (false)
