#include "platform/app/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelvane {

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}
} // namespace

QString executableFolder()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString siblingProgramFolder()
{
    const QString forced = qEnvironmentVariable("PELVANE_BIN_DIR");
    return forced.isEmpty() ? executableFolder() : withSlash(forced);
}

QString programFolder()
{
    const QString forced = qEnvironmentVariable("PELVANE_DATA_DIR");
    if (!forced.isEmpty()) {
        QDir().mkpath(forced);
        return withSlash(QDir(forced).absolutePath());
    }
    const QFileInfo exeDir(QCoreApplication::applicationDirPath());
    if (exeDir.isDir() && exeDir.isWritable())
        return withSlash(exeDir.absoluteFilePath());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return withSlash(data);
}

QString sharedDataFolder()
{
    // Installed layout: <prefix>/bin/program and <prefix>/share/pelvane/.
    const QString installed = QDir(QCoreApplication::applicationDirPath() + "/../share/pelvane").absolutePath();
    if (QFileInfo(installed).isDir())
        return withSlash(installed);
#ifdef PELVANE_SHARE_DIR_BUILD
    return withSlash(QStringLiteral(PELVANE_SHARE_DIR_BUILD));
#else
    return withSlash(installed);
#endif
}

QString ensureDefaultFile(const QString &name)
{
    const QString target = programFolder() + name;
    if (QFileInfo::exists(target))
        return target;
    const QString shipped = sharedDataFolder() + name;
    if (QFileInfo::exists(shipped) && QFile::copy(shipped, target)) {
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        return target;
    }
    return QString();
}

} // namespace pelvane
