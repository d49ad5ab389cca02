/*
 * Lets a test answer a window that blocks its caller, and gives it scratch files, a file size
 * limit and the text of a PDF. whenModal starts a timer and returns; the test then opens the
 * window, and the timer passes it to the answer from inside the window's event loop. The answer
 * has to end the window, or the call that opened it stays blocked. For that reason the helpers
 * fall back to rejectModal when they find no fitting button or dialog.
 */
#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <csignal>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace testsupport {

void whenModal(std::function<void(QWidget *)> answer, int timeoutMs)
{
    // Shared with the lambda, which outlives this call. Whatever the answer captures by reference
    // must live until it has run or the time is over.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopped before the answer runs, so an answer that enters another event loop is not
            // called a second time.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void clickButton(QWidget *modal, const QString &text)
{
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove('&');
        if (t == text || b->text() == text) {
            b->click();
            return;
        }
    }
    rejectModal(modal);
}

void acceptFileDialog(QWidget *modal, const QString &path)
{
    if (auto dlg = qobject_cast<QFileDialog *>(modal)) {
        // A file the chosen filter hides cannot be accepted, as for a user: pick a filter that shows it.
        const QString name = QFileInfo(path).fileName();
        auto patterns = [](const QString &filter) {
            // Takes what stands between the last bracket pair: for "All Files (*)" open is 10 and
            // the size 13, so mid(11, 1) gives "*".
            const qsizetype open = filter.lastIndexOf('(');
            return filter.mid(open + 1, filter.size() - open - 2).split(' ', Qt::SkipEmptyParts);
        };
        if (!QDir::match(patterns(dlg->selectedNameFilter()), name) && dlg->acceptMode() == QFileDialog::AcceptOpen)
            for (const QString &f : dlg->nameFilters())
                if (QDir::match(patterns(f), name)) {
                    dlg->selectNameFilter(f);
                    break;
                }
        dlg->selectFile(path);
        // selectFile leaves the name field alone while it has the focus, so type the name as a user would.
        if (auto edit = dlg->findChild<QLineEdit *>("fileNameEdit"))
            edit->setText(name);
        static_cast<QDialog *>(dlg)->accept(); // QFileDialog hides accept()
        return;
    }
    rejectModal(modal);
}

void rejectModal(QWidget *modal)
{
    if (auto dlg = qobject_cast<QDialog *>(modal))
        dlg->reject();
    else
        modal->close();
}

QString messageText(QWidget *modal)
{
    if (auto box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    return QString();
}

QString tempFolder()
{
    // A QTemporaryDir deletes its folder when destroyed, so the objects are held here until the
    // process ends.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path();
}

std::string tempPath(const std::string &name)
{
    static const std::string folder = tempFolder().toStdString();
    return folder + "/" + name;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Ignored before the limit drops, so that no write can meet the limit while the signal still
    // ends the process.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &before_) != 0)
        return;
    read_ = true;
    rlimit small = before_;
    // Lowers the soft limit alone. The hard limit stays, which lets the destructor raise the soft
    // one again without special rights.
    small.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // If the limit was not read, before_ is still zero, and setting it would forbid files to grow.
    // The signal handler goes back last, once the old limit holds again.
    if (read_)
        setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
}

std::optional<QString> pdfText(const QString &pdf, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(timeoutMs))
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
