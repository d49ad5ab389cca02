#pragma once
#include "tests/support/qtprint.h"
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>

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

// While it lives, files of this process can grow to at most bytes (SIGXFSZ
// ignored, so a write past it fails instead of ending the test): a write that
// fails as a full disk would, also for root, whom permissions do not stop.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return ok_; } // the limit was read and set

private:
    rlimit before_{};
    void (*handler_)(int) = nullptr;
    bool read_ = false, ok_ = false;
};

// The text pdftotext finds in a PDF file; nothing when it does not finish in time.
std::optional<QString> pdfText(const QString &pdf, int timeoutMs);

} // namespace testsupport
