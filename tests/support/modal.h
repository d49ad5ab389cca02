#pragma once
#include "tests/support/qtprint.h"
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace testsupport {

// Answers the next modal window (message box, file dialog, any QDialog) that
// opens within timeoutMs: calls answer(widget) once it is the active modal widget.
// Returns at once; the answer runs from the event loop of the modal window.
void whenModal(std::function<void(QWidget *)> answer, int timeoutMs = 5000);

// Common answers for whenModal.
void clickButton(QWidget *modal, const QString &text);   // a QAbstractButton by its text ("&Yes" or "Yes")
void acceptFileDialog(QWidget *modal, const QString &path); // a QFileDialog: enter path and accept
void rejectModal(QWidget *modal);

// The text of a QMessageBox (empty for other windows).
QString messageText(QWidget *modal);

// A fresh folder under the system temporary folder, removed at process end.
QString tempFolder();

// Plain byte files for tests of the plain C++ parts: a path in one temporary
// folder of the test program, and whole-file write and read.
std::string tempPath(const std::string &name);
void writeFile(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);

} // namespace testsupport
