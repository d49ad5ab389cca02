/*
 * Decides in which folders the program finds and keeps its files. Environment variables win over
 * places derived from the executable's folder, and the folder functions end in AddSlash, so
 * callers can append a file name directly. ensureDefaultFile joins the two sides by copying from
 * the shared folder to the program folder.
 */
#include "platform/app/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelvane {

QString AddSlash(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString executableFolder()
{
    return AddSlash(QCoreApplication::applicationDirPath());
}

QString siblingProgramFolder()
{
    const QString forced = qEnvironmentVariable("PELVANE_BIN_DIR");
    return forced.isEmpty() ? executableFolder() : AddSlash(forced);
}

QString programFolder()
{
    const QString forced = qEnvironmentVariable("PELVANE_DATA_DIR");
    if (!forced.isEmpty()) {
        // Creates the forced folder with its missing parents; a relative value is resolved against
        // the current directory at each call.
        QDir().mkpath(forced);
        return AddSlash(QDir(forced).absolutePath());
    }
    const QFileInfo exeDir(QCoreApplication::applicationDirPath());
    if (exeDir.isDir() && exeDir.isWritable())
        return AddSlash(exeDir.absoluteFilePath());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return AddSlash(data);
}

QString sharedDataFolder()
{
    // Installed layout: <prefix>/bin/program and <prefix>/share/pelvane/.
    const QString installed = QDir(QCoreApplication::applicationDirPath() + "/../share/pelvane").absolutePath();
    if (QFileInfo(installed).isDir())
        return AddSlash(installed);
#ifdef PELVANE_SHARE_DIR_BUILD
    return AddSlash(QStringLiteral(PELVANE_SHARE_DIR_BUILD));
#else
    return AddSlash(installed);
#endif
}

QString ensureDefaultFile(const QString &name)
{
    const QString target = programFolder() + name;
    if (QFileInfo::exists(target))
        return target;
    const QString shipped = sharedDataFolder() + name;
    if (QFileInfo::exists(shipped) && QFile::copy(shipped, target)) {
        // The copy takes over the permissions of the shipped file, so a read-only default would
        // otherwise stay read-only for its owner.
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        return target;
    }
    // Also reached when a shipped file exists but the copy failed.
    return QString();
}

} // namespace pelvane
